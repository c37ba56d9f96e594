/*
 * Holds the words the generator picks from and lays them out at compile time. The lists are
 * gathered in the order of List, their characters are joined into one array, each word gets a
 * PaddedView into it, and kWordLists cuts the row of views back into one span per list. These
 * stages walk kLists in the same order, which keeps characters, offsets and spans in step. Words
 * are picked by position, so adding, removing or moving an entry changes what the same draws give.
 */
#include "generator/vocabulary.hpp"

#include <array>

namespace quorvex {

namespace {
// clang-format off


constexpr std::string_view kSocialCategories[] = {
    "Class", "Race", "Gender", "Ethnicity", "Transgenderedness", "Sexual Orientation", "Poverty",
    "Exclusion", "Literacy", "Illiteracy", "Foreignness", "Youth", "Brotherhood", "Culture", "Status",
    "Labor", "Land", "Homelessness", "Capital", "Community", "Disability", "Unemployment",
    "Underemployment", "Employment", "Motherhood", "Organization", "Networks", "Ties"};

// Three entries bring their own article, and a head title adds none after its "of": "The Class of
// The Poor".
constexpr std::string_view kSocialGroups[] = {
    "Women", "Workers", "Blacks", "Latinos", "Proletariat", "Immigrants", "Chicanos", "Jews",
    "Fishermen", "Bourgeoisie", "Gays", "The Poor", "Minorities", "Peasants", "People", "The Masses",
    "Asians", "Lesbians", "the disabled"};

// "Relations" stands twice on purpose: it comes out twice as often.
constexpr std::string_view kProcesses[] = {
    "Struggle", "Exploitation", "accumulation", "Regulation", "Revolution", "war", "Disruption",
    "Dislocation", "Discrimination", "Affirmative action", "Awareness", "Politics", "Education",
    "mobility", "Evolution", "Mutation", "Change", "resistance", "Immigration", "Emigration",
    "Migration", "exclusion", "alienation", "Empowerment", "Oppression", "Relations", "development",
    "Globalization", "colonization", "Centralization", "conflict", "Orientation", "consensus",
    "Solidarity", "schooling", "Intolerance", "Assistance", "Subsistence", "Polarization",
    "Segmentation", "Competition", "Relations"};

constexpr std::string_view kDoctrines[] = {
    "Power", "Capitalism", "Socialism", "Feminism", "Productivism", "Monopoly", "Corporatism",
    "Marxism", "Values", "Society", "Pacifism", "Keynesianism", "Postmodernism", "Technology",
    "Colonialism", "Imperialism", "Dualism", "Inequality", "Democracy", "Justice", "Structure",
    "Structuralism", "Religion", "Flexibility", "Identity", "Rawlsianism", "Construct", "Diversity",
    "Profit", "Fordism", "Taylorism", "Ideology"};

// The article belongs to the entry, so "World War 1", which takes none, can share the list with
// "the Renaissance".
constexpr std::string_view kPeriods[] = {
    "the 18th century", "the Interwar", "the 19th Century", "World War 1", "World War 2",
    "the Revolution", "the great depression", "the Nazi era", "the Reformation", "the Renaissance",
    "the Civil War", "the Baby Boom", "the 1960s", "the 1970s"};

// Position 19 holds code page 437 byte 0x82, the e with acute accent.
constexpr std::string_view kPlaces[] = {
    "America", "Michigan", "Illinois", "Marblehead", "New York", "Mexico", "Chiapas", "Boston",
    "Brazil", "Germany", "Russia", "Europe", "England", "Manchester", "cyberspace", "Tibet",
    "Palestine", "Katmandou", "Saint Germain des Pr\x82s", "Glasgow", "Venice", "Dusseldorf", "Ohio",
    "Detroit", "New Jersey", "Berkeley", "Beverly Hills", "Luberon", "Ruhr", "Slovakia", "Scotland",
    "New haven"};

constexpr std::string_view kInstitutions[] = {"Corporation", "Trade union", "market", "firm",
                                              "Business",    "Household",   "Family", "School"};

// Some words, such as "Class" and "Gender", also stand in kSocialCategories. Each list has its own
// copy and its own positions, so a change here leaves the other list alone.
constexpr std::string_view kQualifiers[] = {
    "Class", "Vertical", "Gender", "Gendered", "Social", "Racial", "Political", "Economic", "Ecological",
    "Environmental", "Technical", "Technological", "Female", "Industrial", "human", "Agricultural",
    "Global", "Structural"};

// Positions 15 to 22 are the period-like adjectives.
constexpr std::string_view kRegionalAdjectives[] = {
    "Eastern", "Western", "Northern", "Southern", "Urban", "Rural", "Industrial", "Catholic",
    "Protestant", "Puritan", "Jewish", "Working-class", "Middle-class", "Coastal", "Contemporary",
    "Modern", "postwar", "Interwar", "Prewar", "19th Century", "20th century", "18th century"};

constexpr std::string_view kModifiers[] = {
    "Ethnic", "Social", "Incipient", "Transversal", "Dual", "Flexible", "Evolutionary", "Evolving",
    "Structuralist", "Market", "State", "Gendered", "Sexual", "Sexist", "Civil", "Racial", "Global",
    "Organic", "Organizational", "Radical", "Liberal", "Modal", "Nodal", "Differential"};

constexpr std::string_view kPrepositions[] = {"in", "during", "until", "before", "after"};

constexpr std::string_view kConceptAdjectives[] = {
    "Collective", "Conceptual", "Coercive", "Perceived", "Assertive", "constructed", "restricted",
    "Determined", "Overdetermined", "Undetermined", "differentiated", "Ontological"};

// "essence" and "Essence" are separate entries: in either spelling the word holds 2 of the 20
// positions.
constexpr std::string_view kConceptNouns[] = {
    "Critique", "Paradox", "Analysis", "Logic", "Dialectics", "Gnosis", "Frontier", "Limit",
    "Boundaries", "Contradiction", "determinants", "Language", "essence", "Essence", "Fiction",
    "Transcendance", "Metalanguage", "Hermeneutics", "Mayeutics", "Ontology"};

// Each kind has to read well on both sides of the name: "Annals of Ethics" and "Ethics Annals".
constexpr std::string_view kJournalKinds[] = {"Journal", "Review", "Annals", "Proceedings"};

constexpr std::string_view kSchoolAdjectives[] = {
    "Comparative", "Feminist", "Structuralist", "Socialist", "Postsocialist", "Marxist", "Radical",
    "Constructivist", "Critical", "Social", "cultural", "Neomarxist", "Qualitative", "Descriptive",
    "Institutional", "Interdisciplinary", "Alternative", "Gay and Lesbian", "PostKeynesian", "Islamic",
    "NeoSraffian", "Cambridgian", "Pasinettian", "Regulationist", "Bourdivine", "Postcastrist",
    "Neoguevarist", "African American", "Hispanic"};

// An entry may be the whole journal title, when neither an adjective nor a kind is added, so each
// has to stand alone.
constexpr std::string_view kDisciplines[] = {
    "Economics", "Sociology", "Anthropology", "Ethics", "Politics", "Political Economy",
    "Economic Analysis", "Socioeconomics", "Analysis", "Development", "Studies"};

// Goes in front of the rest of the title with a space: "Cuba Journal of Ethics".
constexpr std::string_view kUniversities[] = {"Amherst", "Cambridge", "Yale",    "Berkeley", "Villetaneuse", "Mirail",
                                              "Berlin",  "Harvard",   "Pyong Yang", "Jussieu", "Cuba"};

// Place and house form one entry with its own colon, because publisher_details adds just a comma,
// the year and a full stop.
constexpr std::string_view kPublishers[] = {
    "Cambridge: Harvard University Press", "Oxford: Halvorne", "New York: Academic Press",
    "Amherst: Social Editions", "Berkeley: Awareness Press", "Princeton: Princeton University Press",
    "Brooklyn NY: Alternative Writings", "Amsterdam: North-Holland", "Rotterdam: Kluwer",
    "Mexico: Radical Press", "London: Quennet", "Oxford: Clarendon Press",
    "Pyong Yang: National Socialist University Press", "Ryiadh: Wahhabi Press"};

// clang-format on

constexpr std::span<const std::string_view> kLists[kListCount] = {
    kSocialCategories, kSocialGroups, kProcesses,          kDoctrines,   kPeriods,      kPlaces,
    kInstitutions,     kQualifiers,   kRegionalAdjectives, kModifiers,   kPrepositions, kConceptAdjectives,
    kConceptNouns,     kJournalKinds, kSchoolAdjectives,   kDisciplines, kUniversities, kPublishers};

// Summed from the lists themselves, so a word added to any of them resizes the array of views
// without a count kept by hand.
constexpr std::size_t kWordCount = [] {
  std::size_t count = 0;
  for (const auto list : kLists) count += list.size();
  return count;
}();

// Every word once, one after the other, and room after the last for a
// fixed-width copy: so each word is a PaddedView.
constexpr std::size_t kWordBytes = [] {
  // size() leaves out a literal's terminating zero, so the total counts the characters alone.
  std::size_t size = 0;
  for (const auto list : kLists) {
    for (const auto word : list) size += word.size();
  }
  return size;
}();
// The words lie end to end without separators: the array begins "ClassRaceGender". The last
// kCopyWidth bytes stay zero; with them, a copy of that width begun at any word, even the last,
// ends inside the array.
constexpr auto kArena = [] {
  std::array<char, kWordBytes + kCopyWidth> arena{};
  std::size_t at = 0;
  for (const auto list : kLists) {
    for (const auto word : list) {
      for (const char c : word) arena[at++] = c;
    }
  }
  return arena;
}();
// Repeats the walk that filled kArena, so `at` reaches each word where its first character was
// put: 0 for "Class", 5 for "Race", 9 for "Gender". A walk in another order would give views over
// the wrong letters.
constexpr auto kPaddedWords = [] {
  std::array<PaddedView, kWordCount> padded{};
  std::size_t at = 0, i = 0;
  for (const auto list : kLists) {
    for (const auto word : list) {
      // kArena has static storage, so its address is allowed in a constant expression and the
      // views stay valid for the whole run.
      padded[i++] = PaddedView(kArena.data() + at, word.size());
      at += word.size();
    }
  }
  return padded;
}();

}  // namespace

// constinit makes the compiler refuse anything but constant initialization, so even code that runs
// before main finds the lists filled. Index 0 belongs to the List value 1, the shift that words()
// undoes.
constinit const std::array<std::span<const PaddedView>, kListCount> kWordLists = [] {
  std::array<std::span<const PaddedView>, kListCount> lists{};
  std::size_t first = 0;
  for (int i = 0; i < kListCount; ++i) {
    // `first` is the number of words in the lists before this one: the 28 social categories are
    // cut from 0, the 19 social groups from 28, the processes from 47.
    lists[i] = std::span(kPaddedWords).subspan(first, kLists[i].size());
    first += kLists[i].size();
  }
  return lists;
}();

}  // namespace quorvex
