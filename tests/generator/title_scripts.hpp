#pragma once
// Draw scripts of whole titles, for the title and the entry composer tests.
#include <vector>

#include "support.hpp"

namespace quorvex::testing::title_scripts {

inline std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The draws of a title after its subject list: no setting; category title
// "The Class of Workers"; doctrine title "The Capitalism of Struggle"; the
// head draw; concept title "The Critique of Gender"; then the shape draw.
inline std::vector<double> after_subjects(double head, double shape) {
  return {0.95,                                        // setting draw: none
          pick(1, 28), pick(2, 19),                    // Class, Workers
          pick(2, 32), 0.1,         0.1, pick(1, 42),  // Capitalism; Struggle
          head,        pick(1, 20), 0.1, pick(3, 28),  // Critique; Gender
          shape};
}
inline const std::vector<double> kOneSubject = {0.0, pick(1, 19), 0.9};  // "Women", count draw above 0.8

inline constexpr double kTop = 1 - 0x1p-31;

}  // namespace quorvex::testing::title_scripts
