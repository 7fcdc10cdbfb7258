#pragma once
// Names for the cases of a parametrised suite. A case type gets an
// operator<< next to its definition that says what the case is; GoogleTest
// then prints that for the case (instead of "40-byte object <...>"), and
// ByPrintedName, given to INSTANTIATE_TEST_SUITE_P, makes it the case's
// test name, so CTest lists "Keys/TitleKeyTest.Starts/Space_starts" rather
// than ".../3".
#include <gtest/gtest.h>

#include <cctype>
#include <string>

// `text` as a test name may have it: letters and digits, a minus sign before
// a digit as "minus", every run of anything else one '_', none at either end.
inline std::string TestNameOf(const std::string& text)
{
    std::string name;
    bool gap = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            if (!name.empty()) name += '_';
            name += "minus";
            gap = true;
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && !name.empty()) name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

struct ByPrintedName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        const std::string name = TestNameOf(::testing::PrintToString(info.param));
        return name.empty() ? "case_" + std::to_string(info.index) : name;
    }
};
