// Every test starts without a transfer in progress: what a test of one part of a transfer
// (the scanner, the dialler, the line) leaves of the progress line, which only a whole
// job ends, is forgotten before the next test, whatever their order.
#include <gtest/gtest.h>

#include "state/progress.h"

namespace {

class ProgressReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { progress_end(); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgressReset);
    return true;
}();

}  // namespace
