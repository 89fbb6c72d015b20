#include "tools/errors.h"

#include <gtest/gtest.h>

using namespace tools;

namespace {
GLY_DECLARE_ERROR(DerivedError, MyException);
}

TEST(Errors, TextFormAndExcInfo) {
  MyException e("bad maskPattern:12");
  EXPECT_EQ(e.str(), "MyException: bad maskPattern:12");
  EXPECT_EQ(exc_info(e), "MyException: bad maskPattern:12");
  DerivedError d("x");
  EXPECT_EQ(d.str(), "DerivedError: x");
  EXPECT_STREQ(d.what(), "DerivedError: x");
}

TEST(Errors, ExcInfoParts) {
  IOError io(2, "No such file or directory", "/tmp/x.gly");
  // An operating-system error carries an empty message: two spaces.
  EXPECT_EQ(exc_info(io), "IOError: No such file or directory  /tmp/x.gly");
  MyException dup("same");
  dup.msg = "same";
  EXPECT_EQ(exc_info(dup), "MyException: same");
  Exception bare;
  EXPECT_EQ(exc_info(bare), "Exception: ");
  EXPECT_THROW(provoke_error(), IndexError);
}
