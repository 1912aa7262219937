#pragma once
// The answers of a made-up sheet that the scanning benchmarks feed: mostly
// the labels A to E, now and then a blank or a double mark, drawn from the
// caller's generator so that a run can be repeated.

#include <random>
#include <string>

inline std::string RandomAnswers(std::mt19937& rng, int count) {
    static const char kMarks[] = "ABCDEABCDEABCDE-?";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kMarks) - 2);
    std::string answers;
    for (int i = 0; i < count; ++i) answers += kMarks[pick(rng)];
    return answers;
}
