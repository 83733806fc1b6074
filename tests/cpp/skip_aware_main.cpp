// The main of every C++ test binary. It exits with 77 when every test that ran
// passed but at least one was skipped (GTEST_SKIP), so that ctest, which
// knows 77 as SKIP_RETURN_CODE, reports the binary as skipped rather than
// passed. A failure keeps its own status and is never hidden by a skip.

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  if (status == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0) return 77;
  return status;
}
