#pragma once
#include <gtest/gtest.h>

#include <string>

#include "resources/PackedResources.h"

// Names each case of a parameterised test after its `what` field.
struct NameByWhat {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.what;
    }
};

// The test program's packed file, loaded for the lifetime of the object:
// sounds are read from it then, and as "Wave" resources otherwise.
struct PackedSounds {
    TPackedResources resources{"PackedFile"};
};
