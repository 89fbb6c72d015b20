// Data texts with escapes before non-ASCII characters and with wildcards,
// through the real encoder, renderer and scan check: the code holds valid
// UTF-8 (zxing-cpp hands out the raw bytes), zbar reads the expected text,
// and the design passes its own check, Maximize included.
#include <gtest/gtest.h>

#include "codedoc/document.h"
#include "design_fixture.h"
#include "imaging/convert.h"
#include "testkit/logo.h"
#include "testkit/zxing.h"
#include "tools/text.h"

namespace {

using namespace codedoc;

struct Case {
  const char* text;
  const char* read;  // what a reader decodes
};

const Case kCases[] = {
    {"price|\u20AC5", "price5"},                  // an escape before a 3-byte character
    {"|\u00FC", ""},                                // ... before a 2-byte one, nothing left
    {"a|\u65E5b", "ab"},
    {"Gr\u00FC\u00DFe|\U0001F600!", "Gr\u00FC\u00DFe!"},  // ... before a 4-byte one
    {"|*", "3"},                                    // wildcards alone: what make_q encodes there
    {"|?", "1"},
    {"x|*y|?z", "x3y1z"},
    {"|\u00FC|*x|?", "3x1"},                        // wildcards and such escapes mixed
    {"\u20AC|*\u20AC|?|\u65E5", "\u20AC3\u20AC1"},
    {"|0|*12|\u00FC3", "3123"},                     // in a numeric block
    {"a||b|*|Tbehind", "a|b3"},
};

class DataTexts : public codedoc_test::ProjectTest {};

std::vector<std::string> zxing_read(const PicturePtr& view) {
  const imaging::Picture grey = imaging::convert(*view, imaging::Mode::L);
  return testkit::zxing_qr_symbols(grey.data, grey.width, grey.height);
}

TEST_F(DataTexts, EscapesTakeWholeCharactersAndWildcardsPassTheCheck) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    CodeDocument d;
    design(d, 3, ErrorCorrectLevel::M, c.text);
    for (const std::string& b : d.data->blocks) {
      std::string payload = b;
      for (char& ch : payload)
        if (ch == d.fmt.chrWildMulti[0] || ch == d.fmt.chrWildSingle[0]) ch = '3';
      EXPECT_TRUE(tools::is_valid_utf8(payload)) << "block of invalid UTF-8";
    }
    d.make_q();
    EXPECT_EQ(d.get_cleaned_dataSymString(c.text), c.read);
    EXPECT_NO_THROW(d.scan_test({.last = false}));
    const PicturePtr view = d.get_image_view({.last = true});
    const std::vector<std::string> raw = zxing_read(view);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0], c.read);  // the very bytes in the code
    EXPECT_TRUE(tools::is_valid_utf8(raw[0]));
    if (*c.read) {
      EXPECT_EQ(d.scan_pil(view), c.read);
    }
  }
}

TEST_F(DataTexts, MaximizingDataWithWildcardsFindsASize) {
  for (const char* text : {"x|*y|?z", "price|\u20AC5|*"}) {
    SCOPED_TRACE(text);
    CodeDocument d;
    design(d, 5, ErrorCorrectLevel::H, text);
    appconf::ws().overlay = std::make_shared<logolayer::Overlay>(testkit::logo(160));
    appconf::qri().set_attr("overlaySizeX", 100);
    std::optional<int> fitted;
    ASSERT_NO_THROW(fitted = d.maximize_overlay());
    ASSERT_TRUE(fitted);
    EXPECT_GT(*fitted, 0);
    EXPECT_NO_THROW(d.scan_test({.last = true}));
    appconf::ws().overlay.reset();
  }
}

}  // namespace
