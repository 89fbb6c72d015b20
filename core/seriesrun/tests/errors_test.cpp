/*
 * Pins down how the batch errors present themselves and which handler catches them. The first two
 * tests contrast classes whose message is fixed, with the argument kept apart, and classes that
 * show the argument as their message. The other two cover the root type a thrown kind reaches and
 * the constants that the table and the series runs rely on.
 */
#include "seriesrun/errors.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace seriesrun;

TEST(BatchErrors, FixedClassMessagesKeepTheArgumentApart) {
  // A margin as text, the way _generate_with_fallback passes it; the message must not change with
  // it.
  BatchErrorCorrectionError ec("0");
  EXPECT_EQ(ec.message(), "Readability critical.");
  EXPECT_EQ(ec.arg(), "0");
  BatchErrorCorrectionError bare;
  EXPECT_EQ(bare.message(), "Readability critical.");
  EXPECT_FALSE(bare.arg().has_value());

  BatchScanCheckFailError scan("Scan result does not match expected data.");
  EXPECT_EQ(scan.message(), "Code not readable.");
  EXPECT_EQ(scan.arg(), "Scan result does not match expected data.");
  EXPECT_EQ(tools::exc_info(scan), "BatchScanCheckFailError: Code not readable.");
}

TEST(BatchErrors, OtherErrorsShowTheirArgument) {
  HeaderError h("Data file header missing (qrdata).");
  EXPECT_EQ(h.message(), "Data file header missing (qrdata).");
  EXPECT_EQ(h.arg(), h.message());
  BatchRetryWarning w("Close to error correction limit, generation may fail or be slow.");
  EXPECT_EQ(tools::exc_info(w), "BatchRetryWarning: Close to error correction limit, generation may fail or be slow.");
  EmptyTableError none;
  EXPECT_EQ(none.message(), "");
  EXPECT_FALSE(none.arg().has_value());
}

TEST(BatchErrors, RootsCatchTheirOwnKindsOnly) {
  // Handlers are tried from the top down, so the general one stands last and shows a kind that
  // none of the three roots takes.
  auto caughtAs = [](auto raise) {
    std::string got;
    try {
      raise();
    } catch (const BatchInputError&) {
      got = "input";
    } catch (const BatchRunError&) {
      got = "run";
    } catch (const BatchRunWarning&) {
      got = "warning";
    } catch (const tools::Exception&) {
      got = "general";
    }
    return got;
  };
  EXPECT_EQ(caughtAs([] { throw EmptyDataError("QR data missing:  row 2"); }), "input");
  EXPECT_EQ(caughtAs([] { throw BadFilenameError("x"); }), "input");
  EXPECT_EQ(caughtAs([] { throw HeaderError("x"); }), "input");
  EXPECT_EQ(caughtAs([] { throw EmptyFilenameError("x"); }), "input");
  EXPECT_EQ(caughtAs([] { throw EmptyTableError("x"); }), "input");
  EXPECT_EQ(caughtAs([] { throw BatchErrorCorrectionError("-100"); }), "run");
  EXPECT_EQ(caughtAs([] { throw BatchScanCheckFailError("x"); }), "run");
  EXPECT_EQ(caughtAs([] { throw BatchRetryWarning("x"); }), "warning");
  static_assert(!std::is_base_of_v<BatchRunError, BatchRetryWarning>);
  static_assert(!std::is_base_of_v<BatchInputError, BatchRunError>);
}

TEST(BatchErrors, ModuleConstants) {
  EXPECT_EQ(MIN_MARGIN, 1);
  EXPECT_EQ(GENERATE_TRIES, 2);
  // Must stay out of the forbidden set below: clean_filename puts it in for slashes before
  // validate_rows looks for forbidden characters.
  EXPECT_EQ(PATH_SEPARATOR_SUBSTITUTE, "~");
  const std::string expected{':', '*', '?', '"', '<', '>', '/', '\\', '|', '\n', '\''};
  EXPECT_EQ(FORBIDDEN_FILENAME_CHARS, expected);
}
