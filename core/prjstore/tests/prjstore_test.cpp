/*
 * Checks the project format by round trips, by exact base64 and error texts, and by malformed
 * input that has to end in a ValueError. The helper picture builds a small patterned picture in a
 * given mode, which several tests encode, decode and compare whole. Some tests write files in
 * temporary folders, and the TIFF test also runs ImageMagick's command-line tools.
 */
#include "prjstore/prjstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "imaging/tiff_io.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/errors.h"
#include "tools/files.h"

using namespace tools;

namespace {
imaging::PicturePtr picture(imaging::Mode m) {
  imaging::Picture p(m, 5, 3);
  // 29 is odd, so the values modulo 256 do not repeat within the 60 samples of the CMYK picture:
  // sample 8 is 232, sample 9 is 261 - 256 = 5. Swapped or shifted samples therefore show up in a
  // comparison.
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(i * 29);
  return imaging::share(std::move(p));
}
}  // namespace

TEST(PrjStore, EveryKindRoundTripsExactly) {
  imaging::Matrix<int32_t> m(2, 3, -1);
  m(1, 2) = 7;
  // -9007199254740993 is -(2^53 + 1), which a double cannot hold, so a whole number passing
  // through one would change. 5e-324 is the smallest positive double. The text has a quote and a
  // backslash for JSON to escape, and the bytes contain a zero byte, hence their explicit length.
  // The empty bytes, tuple and list check that emptiness does not turn into null.
  Map data{
      {"none", Value()},
      {"flag", true},
      {"int", int64_t{-9007199254740993}},
      {"real", 0.1},
      {"realWhole", 1.0},
      {"tiny", 5e-324},
      {"text", "Zürich \"q\" \\ |T"},
      {"bytes", Bytes(std::string("\x00\xff\x80 ", 4))},
      {"emptyBytes", Bytes()},
      {"tuple", Tuple{12, 12}},
      {"list", List{1, "a", Tuple{}}},
      {"map", Map{{"x", 1}, {"nested", Map{{"y", List{}}}}}},
      {"rgba", picture(imaging::Mode::RGBA)},
      {"grey", picture(imaging::Mode::L)},
      {"cmyk", picture(imaging::Mode::CMYK)},
      {"array", std::make_shared<const imaging::Array>(imaging::Array::from_matrix(m))},
  };
  Map back = prjstore::from_json(prjstore::to_json(data));
  EXPECT_EQ(Value(back), Value(data));
  // Kinds survive, not only values: 1.0 stays real, a tuple stays a tuple.
  EXPECT_TRUE(back["realWhole"].is(Kind::Real));
  EXPECT_TRUE(back["tuple"].is(Kind::Tuple));
  EXPECT_TRUE(back["flag"].is(Kind::Bool));
  EXPECT_EQ(back["rgba"].as_picture()->mode, imaging::Mode::RGBA);
  EXPECT_EQ(back["array"].as_array()->dtype, imaging::DType::I32);
  // Kept out of the map above because NaN does not equal itself, which would make the comparison
  // of whole maps fail.
  Value nan = prjstore::from_json(prjstore::to_json(Map{{"n", std::nan("")}}))["n"];
  EXPECT_TRUE(std::isnan(nan.as_real()));
}

TEST(PrjStore, RefusesWhatIsNotAProject) {
  // In turn these meet the parser, the object test, the format name, the version limit, an unknown
  // tag, characters outside the base64 alphabet, an untagged array, a shape of 10^10 elements, and
  // too few raw samples: 2 by 2 in CMYK needs 16 bytes, and "AAAA" decodes to 3.
  const char* bad[] = {
      "not json",
      "[1,2]",
      R"({"format":"other","formatVersion":1,"project":{}})",
      R"({"format":"glyphora-project","formatVersion":9,"project":{}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"a":{"$object":"os.system"}}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"a":{"$bytes":"@@@@"}}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"a":[1]}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"a":{"$array":{"dtype":"int32","shape":[100000,100000],"data":""}}}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"a":{"$picture":{"mode":"CMYK","width":2,"height":2,"raw":"AAAA"}}}})",
  };
  for (auto* text : bad) EXPECT_THROW(prjstore::from_json(text), tools::ValueError) << text;
}

TEST(PrjStore, Base64) {
  // Lengths 0 to 6 cover each remainder modulo 3 at least twice, and with it each amount of
  // padding.
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
    EXPECT_EQ(prjstore::base64_decode(prjstore::base64_encode(s)), s);
  EXPECT_EQ(prjstore::base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(prjstore::base64_encode("fo"), "Zm8=");
  // Three characters are no whole group of four; in the next case the = stands where a second
  // digit has to be.
  EXPECT_THROW(prjstore::base64_decode("Zm8"), tools::ValueError);
  EXPECT_THROW(prjstore::base64_decode("Z=8="), tools::ValueError);
}

TEST(PrjStore, FilesAndPictures) {
  // The process id keeps test processes running at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("gly_prjstore_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string f = (dir / "p.gly").string();
  prjstore::save(Map{{"a", 1}}, f);
  EXPECT_EQ(Value(prjstore::load(f)), Value(Map{{"a", 1}}));
  // Only the file itself is left behind, no temporary.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  try {
    prjstore::load((dir / "missing.gly").string());
    FAIL();
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
  }
  // A save that fails keeps the earlier file whole and leaves nothing behind.
  struct Opaque : tools::Object {
    std::string type_name() const override { return "Opaque"; }
  };
  // The TypeError comes from to_json before the file is touched. The next case encodes well but
  // fails in the write, as the folder "no" does not exist.
  EXPECT_THROW(prjstore::save(Map{{"a", 2}, {"o", tools::ObjectPtr(std::make_shared<Opaque>())}}, f), tools::TypeError);
  try {
    prjstore::save(Map{{"a", 3}}, (dir / "no" / "p.gly").string());
    FAIL();
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
  }
  EXPECT_EQ(Value(prjstore::load(f)), Value(Map{{"a", 1}}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  std::filesystem::remove_all(dir);
}

TEST(PrjStore, EncodedPicturesKeepEveryMode) {
  for (auto m : {imaging::Mode::L, imaging::Mode::LA, imaging::Mode::RGB, imaging::Mode::RGBA, imaging::Mode::CMYK}) {
    auto pic = picture(m);
    EXPECT_EQ(*prjstore::decode_picture(prjstore::encode_picture(pic)), *pic) << imaging::mode_name(m);
  }
  // The raw form earlier files hold: header, 32-bit big-endian size, samples.
  const std::string head = "GLYCMYK\n";
  // dims(5, 3) gives 00 00 00 05 00 00 00 03, most significant byte first, as decode_picture reads
  // it.
  auto dims = [](unsigned w, unsigned h) {
    std::string s;
    for (unsigned n : {w, h})
      for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((n >> shift) & 0xFF);
    return s;
  };
  auto pic = picture(imaging::Mode::CMYK);
  // 76 bytes: 8 of header, 8 of size and 5 * 3 * 4 samples. The sample count has to match exactly,
  // so one byte less or more is refused below.
  const std::string cmyk = head + dims(5, 3) + std::string(pic->data.begin(), pic->data.end());
  EXPECT_EQ(*prjstore::decode_picture(Bytes(cmyk)), *pic);
  const std::string bad[] = {
      head + "\0\0",                               // cut inside the size
      cmyk.substr(0, cmyk.size() - 1),              // one sample short
      cmyk + "x",                                   // one sample too many
      head + dims(0, 3),                            // empty
      head + dims(0x10000, 0x10000) + "CMYK",       // far too large, refused before allocating
  };
  for (auto& b : bad) EXPECT_THROW(prjstore::decode_picture(Bytes(b)), tools::ValueError) << b.size();
}

namespace {
std::string hostile(const char* name) {
  return tools::read_file(std::string(GLY_TEST_DIR) + "/tests/data/hostile/" + name);
}
}  // namespace

// Reals, huge numbers and sizes whose product overflows: each is refused
// before any conversion or allocation.
TEST(PrjStore, NumbersOfTheWrongKindOrSizeAreRefused) {
  EXPECT_THROW(prjstore::from_json(hostile("formatversion-float.json")), tools::ValueError);
  EXPECT_THROW(prjstore::from_json(hostile("cmyk-width-float.json")), tools::ValueError);
  // Width and height 0xF3F3F3F3 each: the product overflows 64 bits.
  EXPECT_THROW(prjstore::decode_picture(tools::Bytes(hostile("cmyk-size-overflow"))), tools::ValueError);
  // 1.0 is a real to the parser even though its value is whole. 18446744073709551615 is 2^64 - 1:
  // as a version it would turn into -1 and pass as an old one if converted before the range test,
  // and as an array side it does become -1, which is refused as negative. The width 4294967296 is
  // 2^32, which a cast to a 32-bit int would turn into 0.
  const char* bad[] = {
      R"({"format":"glyphora-project","formatVersion":1.0,"project":{}})",
      R"({"format":"glyphora-project","formatVersion":"1","project":{}})",
      R"({"format":"glyphora-project","formatVersion":18446744073709551615,"project":{}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"p":{"$picture":{"mode":"CMYK","width":4294967296,"height":1,"raw":""}}}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"p":{"$picture":{"mode":"CMYK","width":1,"height":-1,"raw":""}}}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"a":{"$array":{"dtype":"uint8","shape":[1.5],"data":""}}}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"a":{"$array":{"dtype":"uint8","shape":[18446744073709551615],"data":""}}}})",
      R"({"format":"glyphora-project","formatVersion":1,"project":{"a":{"$array":{"dtype":"uint8","shape":7,"data":""}}}})",
  };
  for (auto* text : bad) EXPECT_THROW(prjstore::from_json(text), tools::ValueError) << text;
  // A negative version is old, not new: it still reads.
  EXPECT_NO_THROW(prjstore::from_json(R"({"format":"glyphora-project","formatVersion":-3,"project":{}})"));
}

namespace {
class PrjStoreFiles : public testkit::TempDirTest {};
}  // namespace

// A CMYK picture is stored as a separated TIFF that other programs read
// (ImageMagick here), the round trip stays exact, and files holding the
// earlier raw form still load.
TEST_F(PrjStoreFiles, CmykPicturesAsTiff) {
  auto pic = picture(imaging::Mode::CMYK);
  const std::string tiff = prjstore::encode_picture(pic).data;
  // The length 4 is given because each mark contains a zero byte that would end a plain literal.
  // II stands for little-endian and MM for big-endian TIFF; either is accepted.
  ASSERT_TRUE(tiff.starts_with(std::string("II*\0", 4)) || tiff.starts_with(std::string("MM\0*", 4)));
  EXPECT_EQ(*prjstore::decode_picture(Bytes(tiff)), *pic);
  tools::write_file_atomic(file("p.tif"), tiff);
  // Needs ImageMagick's identify and convert on the machine running the test.
  EXPECT_EQ(testkit::run("identify -format '%[colorspace] %w %h %[bit-depth]' '" + file("p.tif") + "'"), "CMYK 5 3 8");
  // Every sample, as ImageMagick reads it, in C, M, Y, K order.
  EXPECT_EQ(testkit::run("convert '" + file("p.tif") + "' -depth 8 cmyk:-"), std::string(pic->data.begin(), pic->data.end()));

  const std::string json = prjstore::to_json(Map{{"cmyk", pic}});
  // The quotes are part of the search; base64 has none, so picture data cannot match by chance.
  EXPECT_NE(json.find("\"tiff\""), std::string::npos);
  EXPECT_EQ(json.find("\"raw\""), std::string::npos);
  EXPECT_EQ(*prjstore::from_json(json)["cmyk"].as_picture(), *pic);

  const std::string raw(pic->data.begin(), pic->data.end());
  // Built by hand, because to_json writes CMYK pictures in the tiff form.
  const std::string old = R"({"format":"glyphora-project","formatVersion":1,"project":{"cmyk":{"$picture":{"mode":"CMYK","width":5,"height":3,"raw":")" +
                          prjstore::base64_encode(raw) + R"("}}}})";
  EXPECT_EQ(*prjstore::from_json(old)["cmyk"].as_picture(), *pic);

  // A TIFF that is damaged or holds another mode is refused.
  EXPECT_THROW(prjstore::decode_picture(Bytes(tiff.substr(0, tiff.size() / 2))), tools::ValueError);
  // The first is just the 8-byte TIFF header, which the decoder refuses; the second is a whole
  // TIFF, but RGB, and is stopped by the mode test in picture_from_tiff.
  for (const std::string& bytes : {tiff.substr(0, 8), imaging::encode_tiff(*picture(imaging::Mode::RGB))}) {
    const std::string j = R"({"format":"glyphora-project","formatVersion":1,"project":{"p":{"$picture":{"mode":"CMYK","tiff":")" +
                          prjstore::base64_encode(bytes) + R"("}}}})";
    EXPECT_THROW(prjstore::from_json(j), tools::ValueError) << bytes.size();
  }
}

// A damaged project file names itself and where it breaks, never the JSON
// reader's own wording.
TEST(PrjStore, ADamagedFileSaysWhichAndWhere) {
  auto dir = std::filesystem::temp_directory_path() / ("gly_prjstore_damaged_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string saved = prjstore::to_json(Map{{"a", 1}, {"b", std::string("text")}});
  struct Case {
    std::string text, reason;
  } cases[] = {
      {"{\n \"format\": \"glyphora-project\",\n x\n}", "damaged or cut off at line 3, column 2"},
      {R"({"format":"glyphora-project")", "damaged or cut off at line 1, column 29"},
      {"{\n\"a\":\n", "damaged or cut off at line 3, column 1"},
      {"", "damaged or cut off at line 1, column 1"},
      {R"({"format":5,"formatVersion":1,"project":{}})", "not a Glyphora project"},
      {R"({"formatVersion":1,"project":{}})", "not a Glyphora project"},
      {R"({"format":"glyphora-project","formatVersion":1})", "missing field \"project\""},
  };
  const std::string f = (dir / "damaged.gly").string();
  for (const auto& c : cases) {
    tools::write_file_atomic(f, c.text);
    try {
      prjstore::load(f);
      ADD_FAILURE() << c.text;
    } catch (const tools::ValueError& e) {
      const std::string text = "Not a valid project file: " + f + " (" + c.reason + ")";
      EXPECT_EQ(e.message(), text);
      EXPECT_EQ(tools::exc_info(e), "ValueError: " + text);  // the path once
      // The parser's own messages contain "json", so its absence shows they were replaced. The
      // message also holds the path, so the folder name must not contain that word.
      EXPECT_EQ(e.message().find("json"), std::string::npos);
    }
  }
  // A saved project cut short: the line and column are those of its end.
  const std::string cut = saved.substr(0, saved.size() / 2);
  const long lines = std::count(cut.begin(), cut.end(), '\n');
  // Counts the characters after the last line break, plus one for the place just past them: for
  // "ab\ncd" that is 5 - 3 + 1 = 3. Without a line break, npos + 1 wraps to 0 and the whole length
  // counts.
  const long column = static_cast<long>(cut.size() - (cut.rfind('\n') + 1)) + 1;
  tools::write_file_atomic(f, cut);
  try {
    prjstore::load(f);
    ADD_FAILURE();
  } catch (const tools::ValueError& e) {
    EXPECT_EQ(e.message(), "Not a valid project file: " + f + " (damaged or cut off at line " +
                               std::to_string(lines + 1) + ", column " + std::to_string(column) + ")");
  }
  // Without a file, the same reasons.
  try {
    // The brace is column 1; x, the first character that does not fit, is column 2.
    prjstore::from_json("{x");
    ADD_FAILURE();
  } catch (const tools::ValueError& e) {
    EXPECT_EQ(e.message(), "Not a valid project file: damaged or cut off at line 1, column 2");
  }
  std::filesystem::remove_all(dir);
}
