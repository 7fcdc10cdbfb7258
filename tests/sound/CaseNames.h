#pragma once
#include <gtest/gtest.h>

#include <string>

// Names each case of a parameterised test after its `what` field.
struct NameByWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.what;
    }
};
