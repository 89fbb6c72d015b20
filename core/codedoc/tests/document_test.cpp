// The document with the real encoder and renderer: parameters, data, lengths,
// builds, index maps, defects, pictures.
#include <gtest/gtest.h>

#include <set>

#include "codedoc/document.h"
#include "tools/errors.h"

namespace {

using namespace codedoc;

class Doc : public ::testing::Test {
 protected:
  void SetUp() override {
    appconf::new_project();
    appconf::guiMain() = nullptr;
  }
  void TearDown() override { appconf::guiMain() = nullptr; }
  // Project and document on the same version and level.
  static void params(CodeDocument& d, int v, int ecl) {
    appconf::qr().set_attr("version", v);
    appconf::qr().set_attr("ecl", ecl);
    d.set_params(v, ecl);
  }
};

TEST_F(Doc, ConstructionRegistersAndSetParamsRebuildsOnlyOnChange) {
  CodeDocument d;
  EXPECT_EQ(appconf::qrI(), &d);
  EXPECT_EQ(d.ids, "None");
  auto qr = d.qr;
  auto rend = d.renderer;
  auto white = d.pinWhite();
  d.data_set("hello");
  d.make_q({.forcePattern = 2});
  auto Q = d.Q;
  std::string ids = d.ids;
  d.patternOrder = {3, 0, 1, 2, 4, 5, 6, 7};
  d.set_params(3, 1);
  EXPECT_EQ(d.qr, qr);
  EXPECT_EQ(d.renderer, rend);
  EXPECT_EQ(d.Q, Q);
  EXPECT_EQ(d.ids, ids);
  EXPECT_EQ(d.patternOrder[0], 3);
  EXPECT_TRUE(d.qr->dataList.empty());  // only the data emptied

  d.set_params(3, 2);
  EXPECT_NE(d.qr, qr);
  EXPECT_NE(d.renderer, rend);
  EXPECT_FALSE(d.Q);
  EXPECT_FALSE(d._imageQ);
  EXPECT_EQ(d.ids, "None");
  EXPECT_EQ(d.patternOrder, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(d.pinWhite(), white);  // the masks stay
  EXPECT_EQ(d.iForceQWhite->mask_ids(), d.pinWhite()->ids);
  EXPECT_THROW(d.set_params(41, 1), tools::Exception);
  EXPECT_THROW(CodeDocument(0, 1), tools::Exception);
  EXPECT_EQ(appconf::qrI(), nullptr);  // the failed one did not stay registered
}

TEST_F(Doc, UnchangedSetParamsStillPreparesTheMasks) {
  CodeDocument d;  // version 3: 29 modules
  const std::string ids = d.pinWhite()->ids;
  // A mask put into the project behind the document's back, as a project load does.
  tools::List rows(29, tools::Value(tools::List(29, tools::Value(0))));
  rows[2].as_list()[3] = 1;
  appconf::qri().set_attr("forceQWhite", tools::Value(rows));
  d.set_params(3, 1);
  EXPECT_NE(d.pinWhite()->ids, ids);  // the renderer sees the change
  EXPECT_TRUE(appconf::qri().attr("forceQWhite").is(tools::Kind::Array));
}

TEST_F(Doc, DataSetParsesAndRefusesInvalidUtf8) {
  CodeDocument d;
  d.data_set("");
  EXPECT_EQ(d.data->blocks, std::vector<std::string>{"|b"});
  std::string ids = d.ids;
  EXPECT_NE(ids, "None");
  EXPECT_THROW(d.data_set("\xFF"), tools::UnicodeDecodeError);
  EXPECT_EQ(d.ids, ids);
  EXPECT_EQ(d.data->dataSymString, "");
}

struct Host : appconf::GuiMainBase, WorkerHost, BackgroundWorker {
  bool running = false;
  BackgroundWorker* backgroundThread() override { return this; }
  bool worker2running() const override { return running; }
};

TEST_F(Doc, LengthsAreMemoisedPerChangeAndWaitForTheWorker) {
  CodeDocument d(1, ErrorCorrectLevel::L);
  d.data_set("|0123");
  auto a = d.lengths_get();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->capacity, 19 * 8);
  EXPECT_EQ(a->used, 4 + 10 + 10);
  d.qr->clear_data();  // a second call does not install again
  EXPECT_EQ(d.lengths_get(), a);
  EXPECT_TRUE(d.qr->dataList.empty());

  Host host;
  appconf::guiMain() = &host;
  host.running = true;
  EXPECT_EQ(d.lengths_get(true), a);  // the memo still matches
  d.data_set("|01234");
  EXPECT_FALSE(d.lengths_get(true));
  EXPECT_TRUE(d.calc_data_length(*d.data, false));
  host.running = false;
  auto b = d.lengths_get(true);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->used, 4 + 10 + 10 + 4);
}

// The free count is exactly the number of characters of the last block's
// format that still fit: one more overflows.
TEST_F(Doc, FreeCharactersMatchWhatStillFits) {
  CodeDocument d(2, ErrorCorrectLevel::M);
  // Existing payloads of whole groups, so that the estimate starts a new group.
  const std::tuple<std::string, char, std::vector<int>> kinds[] = {
      {"|0", '7', {0, 3, 6, 12}}, {"|A", 'Z', {0, 2, 4, 10}}, {"|b", 'z', {0, 1, 5, 11}}};
  for (auto& [head, c, lens] : kinds)
    for (int len : lens) {
      std::string base = head + std::string(static_cast<size_t>(len), c);
      const int free = d.calc_data_length(SymbolString(d.fmt, base))->characters;
      ASSERT_GT(free, 0) << base;
      EXPECT_EQ(d.calc_data_length(SymbolString(d.fmt, base + std::string(free, c)))->characters, 0) << base;
      EXPECT_LT(d.calc_data_length(SymbolString(d.fmt, base + std::string(free + 1, c)))->characters, 0) << base;
    }
  // Too much data: a negative count, no error.
  EXPECT_LT(d.calc_data_length(SymbolString(d.fmt, std::string(200, 'x')))->characters, 0);
  EXPECT_THROW(d.calc_data_length(SymbolString(d.fmt, "|012a")), ExceptionWrongDataType);
}

TEST_F(Doc, SizesAndAlignmentCentres) {
  CodeDocument d;
  EXPECT_EQ(d.get_edge_length_modules(1), (std::pair{21, 25}));
  EXPECT_EQ(d.get_edge_length_modules(40), (std::pair{177, 181}));
  EXPECT_EQ(d.get_size_pixels(), (std::pair{348, 396}));
  appconf::qr().set_attr("moduleSizePixels", 20);
  d.set_params(26, 1);  // 121 modules: 2420 pixels
  EXPECT_TRUE(d.is_size_ok());
  d.set_params(27, 1);  // 125 modules: 2500 pixels, already too large
  EXPECT_FALSE(d.is_size_ok());
  EXPECT_THROW(d.get_image_view(), ExceptionCodeTooLarge);
  appconf::qr().set_attr("moduleSizePixels", 19);
  EXPECT_TRUE(d.is_size_ok());
  d.set_params(1, 1);
  EXPECT_FALSE(d.get_last_alignment_center());
  d.set_params(2, 1);
  EXPECT_EQ(d.get_last_alignment_center(), (std::pair{18, 18}));
  d.set_params(7, 1);
  EXPECT_EQ(d.get_last_alignment_center(), (std::pair{38, 38}));
}

TEST_F(Doc, MakeQPatternsIdsAndTheDataKeptUnchanged) {
  CodeDocument d;
  params(d, 3, 1);
  d.data_set("x|*y");
  auto q3 = d.make_q({.forcePattern = 3});
  EXPECT_FALSE(d.optPattern);
  EXPECT_EQ(d.lastPattern, 3);
  EXPECT_EQ(q3->rows(), 29);
  std::string ids = d.ids;
  d.make_q({.forcePattern = -1});
  ASSERT_TRUE(d.optPattern);
  EXPECT_EQ(d.lastPattern, d.optPattern);
  EXPECT_NE(d.ids, ids);
  // The optimised settings without an overlay fall back to the penalty choice.
  d.make_q({.forcePattern = appconf::MASK_OPT_A});
  ASSERT_TRUE(d.optPattern);
  EXPECT_GE(*d.optPattern, 0);
  EXPECT_LE(*d.optPattern, 7);
  EXPECT_EQ(d.lastPattern, d.optPattern);
  EXPECT_EQ(d.data->blocks, std::vector<std::string>{"|bx\xF5y"});  // wildcards stay in the document's data
  // The hurried flag is no pattern: the project's fixed pattern is built.
  appconf::qr().set_attr("maskPattern", 5);
  d.make_q({.maxi = true});
  EXPECT_EQ(d.lastPattern, 5);
  // Overflow leaves the last build as it was.
  auto Q = d.Q;
  d.data_set(std::string(500, 'x'));
  std::string ids2 = d.ids;
  EXPECT_THROW(d.make_q(), ExceptionCodeLengthOverflow);
  EXPECT_EQ(d.Q, Q);
  EXPECT_EQ(d.ids, ids2);
}

TEST_F(Doc, ExpandGrowsMultiWildcardsToFillTheSymbol) {
  CodeDocument d(1, ErrorCorrectLevel::L);  // 17 bytes of byte data fit
  d.data_set("a|*b|*c|?");
  SymbolString e = d.expanded_data();
  const int multis = static_cast<int>(std::count(e.blocks[0].begin(), e.blocks[0].end(), '\xF5'));
  EXPECT_EQ(multis % 2, 0);
  SymbolString probe = e.copy();
  probe.dummyfy();
  EXPECT_GE(d.calc_data_length(probe)->characters, 0);
  EXPECT_EQ(multis, 2 * 6);  // 4 fixed bytes + 1 single + 2 x 6 = 17
  // Only single wildcards: unchanged.
  d.data_set("ab|?");
  EXPECT_EQ(d.expanded_data().blocks, d.data->blocks);
  // Exactly full with one character per wildcard: unchanged.
  d.data_set(std::string(16, 'x') + "|*");
  EXPECT_EQ(d.expanded_data().blocks, d.data->blocks);
}

TEST_F(Doc, IndexMapsAreCachedCopiesAndAgreeWithEachOther) {
  CodeDocument d(1, ErrorCorrectLevel::M);
  auto block = d.get_block_index();  // fills the codeword map on the way
  ASSERT_TRUE(d.byteIndexQ);
  auto qrBefore = d.qr->dataList.size();
  auto a = d.get_byte_index();
  EXPECT_EQ(d.qr->dataList.size(), qrBefore);  // no build
  auto b = d.get_byte_index();
  a(10, 10) = 999;
  EXPECT_NE(a, b);
  EXPECT_EQ(d.get_byte_index(), b);
  auto bits = d.get_bit_index();
  auto bands = d.get_byte_bands();
  EXPECT_EQ(b(0, 0), -1);
  EXPECT_EQ(bits(0, 0), -1);
  EXPECT_EQ(block(0, 0), -1);
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c) {
      EXPECT_EQ(bands(r, c) == -1, b(r, c) == -1);
      if (b(r, c) >= 0 && c != 6) {
        EXPECT_EQ(bands(r, c), (c < 6 ? c % 2 == 0 : c % 2 == 1) ? 1 : 0) << r << "," << c;
      }
    }
  // Every codeword has its eight bits 7..0 once each.
  std::map<int, std::multiset<int>> perWord;
  for (size_t i = 0; i < b.data().size(); ++i)
    if (b.data()[i] >= 0) perWord[b.data()[i]].insert(bits.data()[i]);
  EXPECT_EQ(perWord.size(), 26u);
  for (auto& [w, s] : perWord) EXPECT_EQ(s, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 7})) << w;
  // A new level recomputes only the block map.
  auto byteCache = &*d.byteIndexQ;
  d.set_params(1, ErrorCorrectLevel::H);
  d.get_block_index();
  EXPECT_EQ(d.blockIndexQrEcl, ErrorCorrectLevel::H);
  EXPECT_EQ(d.bitIndexQrVersion, 1);
  (void)byteCache;
}

TEST_F(Doc, LazyDefectsBeforeAnyAnalysisAndWithoutAPicture) {
  CodeDocument d;
  EXPECT_FALSE(d.get_defects_number(true));
  d.data_set("abc");
  d.make_q();
  EXPECT_FALSE(d.get_defects_q(DefectsQOptions{}).defQ);  // nothing rendered
  EXPECT_FALSE(d.get_defects_number());
}

// Paints modules of the rendered view picture (document coordinates).
imaging::Picture damage(const imaging::Picture& view, const std::vector<std::pair<int, int>>& modules, int n, int s,
                        int b, const ModuleMatrix& Q) {
  imaging::Picture p = view;
  for (auto [r, c] : modules) {
    // The renderer shows document module (c, n-1-r) at picture row r, column c.
    const int pr = n - 1 - c, pc = r;
    const uint8_t v = Q(r, c) ? 255 : 0;
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        uint8_t* q = p.px((b + pc) * s + x, (b + pr) * s + y);
        for (int k = 0; k < 3; ++k) q[k] = v;
      }
  }
  return p;
}

TEST_F(Doc, DefectCountsOfKnownDamage) {
  CodeDocument d;
  params(d, 5, ErrorCorrectLevel::Q);
  appconf::qr().set_attr("maskPattern", 2);
  d.data_set("defects");
  d.get_image_view();
  auto clean = d.get_defects_number();
  ASSERT_TRUE(clean);
  EXPECT_EQ(clean->defectModules, 0);
  EXPECT_EQ(clean->alignmentDamaged, false);

  const int n = 37, s = 12, b = 2;
  const IndexMap bytes = d.get_byte_index(), blocks = d.get_block_index();
  auto modulesOf = [&](int word) {
    std::vector<std::pair<int, int>> m;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        if (bytes(r, c) == word) m.push_back({r, c});
    return m;
  };
  // Three modules of one codeword.
  auto w = modulesOf(40);
  imaging::Picture p = damage(*d.renderer->npImView, {w[0], w[3], w[5]}, n, s, b, *d.Q);
  ImageQ iq = d.q_from_image(p);
  DefectsQ r = d.get_defects_q({.codeQ = nullptr, .imageQ = &iq});
  EXPECT_EQ(std::count(r.defQ->data().begin(), r.defQ->data().end(), 1), 3);
  EXPECT_EQ(std::count(r.defQ->data().begin(), r.defQ->data().end(), 2), 5);
  EXPECT_EQ(r.defectBytes, 1);
  EXPECT_EQ(r.maxBlockDefects, 1);
  EXPECT_FALSE(r.alignmentDamaged);  // not tested with a given matrix

  // Two codewords in one block and five in another.
  std::map<int, std::vector<int>> wordsOfBlock;
  for (int word = 0; word < 134; ++word) {
    auto m = modulesOf(word);
    if (!m.empty()) {
      auto& v = wordsOfBlock[blocks(m[0].first, m[0].second)];
      if (std::find(v.begin(), v.end(), word) == v.end()) v.push_back(word);
    }
  }
  std::vector<std::pair<int, int>> hit;
  for (int k = 0; k < 2; ++k) hit.push_back(modulesOf(wordsOfBlock[0][k])[0]);
  for (int k = 0; k < 5; ++k) hit.push_back(modulesOf(wordsOfBlock[3][k])[1]);
  // A finder module too: it belongs to no codeword.
  hit.push_back({0, 0});
  p = damage(*d.renderer->npImView, hit, n, s, b, *d.Q);
  iq = d.q_from_image(p);
  r = d.get_defects_q({.imageQ = &iq});
  EXPECT_EQ(std::count(r.defQ->data().begin(), r.defQ->data().end(), 1), 8);
  EXPECT_EQ(r.defectBytes, 7);
  EXPECT_EQ(r.maxBlockDefects, 5);
  EXPECT_EQ(r.correctablePerBlock, 9);  // version 5 Q: 18 correction codewords per block
  EXPECT_EQ(d.ecReserve, 4);
  auto lazy = d.get_defects_number(true);
  EXPECT_EQ(lazy->defectModules, 8);

  // An undecided module counts even where the code says light.
  iq = d.q_from_image(*d.renderer->npImView);
  int r0 = -1, c0 = -1;
  for (int rr = 0; rr < n && r0 < 0; ++rr)
    for (int cc = 0; cc < n; ++cc)
      if (bytes(rr, cc) >= 0 && !(*d.Q)(rr, cc)) {
        r0 = rr, c0 = cc;
        break;
      }
  iq(r0, c0) = 0;
  r = d.get_defects_q({.imageQ = &iq});
  EXPECT_EQ(r.defectBytes, 1);
}

TEST_F(Doc, FunctionPatternsAreCachedPerVersion) {
  CodeDocument d;
  params(d, 7, 1);
  const auto* a = &d.get_finder_patterns();
  auto f = d.get_finder_patterns();
  EXPECT_EQ(a, &d.get_finder_patterns());
  EXPECT_EQ(f.rows(), 45);
  EXPECT_EQ(f(0, 0), 1);
  EXPECT_EQ(f(20, 20), -1);
  auto al = d.get_alignment_patterns();
  // Centre (38, 38) shows at picture row 6, column 38 after the turn.
  EXPECT_EQ(al(45 - 1 - 38, 38), 1);
  EXPECT_EQ(al(0, 0), -1);  // under the finder pattern
  params(d, 8, 1);
  EXPECT_EQ(d.get_finder_patterns().rows(), 49);
  EXPECT_EQ(d.get_alignment_patterns().rows(), 49);
  EXPECT_EQ(d.get_position_markers().rows(), 49);
  // The document changes size while the project still names version 8: the
  // caches made for 49 modules are not handed out for 53.
  d.set_params(9, 1);
  EXPECT_EQ(d.get_finder_patterns().rows(), 53);
  EXPECT_EQ(d.get_alignment_patterns().rows(), 53);
  EXPECT_EQ(d.get_position_markers().rows(), 53);
}

TEST_F(Doc, EditPictureAndViewReuse) {
  CodeDocument d;
  d.data_set("edit");
  auto e = d.get_image_edit();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->mode, imaging::Mode::RGB);
  EXPECT_EQ(e->width, 396);
  auto v = d.get_image_view();
  EXPECT_EQ(v->mode, imaging::Mode::RGBA);
  EXPECT_EQ(d.get_image_view({.last = true}), v);
  CodeDocument fresh;
  EXPECT_THROW(fresh.get_image_edit_quick(), tools::Exception);  // no matrix yet, none made
}

TEST_F(Doc, BlendReadingSeesTheGroundAndTheStoredForcedModules) {
  CodeDocument d(1, ErrorCorrectLevel::L);  // 21 modules, 25 with borders
  imaging::Picture clear(imaging::Mode::RGBA, 25 * 12, 25 * 12, 0);
  d.pinWhite()->set_module(3, 4, true);   // picture column 3, row 4
  d.pinBlack()->set_module(20, 0, true);  // top right
  ImageQ a = d.q_from_image(clear, true, 0), b = d.q_from_image(clear, true, 255);
  // Picture (row r, column c) is document (c, 20 - r).
  for (int i = 0; i < 21; ++i)
    for (int j = 0; j < 21; ++j) {
      EXPECT_EQ(a(i, j), (i == 3 && j == 16) ? -1 : 1) << i << "," << j;
      EXPECT_EQ(b(i, j), (i == 20 && j == 20) ? 1 : -1) << i << "," << j;
    }
  // An opaque mid-grey picture over either ground reads undecided.
  imaging::Picture grey(imaging::Mode::RGBA, 25 * 12, 25 * 12, 150);
  for (size_t k = 3; k < grey.data.size(); k += 4) grey.data[k] = 255;
  d.force_q_clear();
  ImageQ g = d.q_from_image(grey, true, 0);
  EXPECT_TRUE(std::all_of(g.data().begin(), g.data().end(), [](int8_t v) { return v == 0; }));
}

}  // namespace
