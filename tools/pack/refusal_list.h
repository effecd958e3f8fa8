// The refusals of one run, printed together: the checks go on past a
// mistake, so that one run names every entry and setting to mend.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The most refusals printed one by one; the rest are counted.
constexpr std::size_t REFUSALS_SHOWN = 50;

// Prints the first REFUSALS_SHOWN refusals to standard error, one line each
// ("zelto-pack: error: ..."), then one line with the number of the rest.
void PrintRefusals(const std::vector<std::string>& refusals);
