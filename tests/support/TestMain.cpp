// The main of the core test programs (the GUI ones have their own).
#include "support/TestMain.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RunAllTests();
}
