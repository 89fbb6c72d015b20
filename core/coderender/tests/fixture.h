#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "coderender_test/symbols.h"

// A project reset to its defaults, a document on a real symbol registered as
// appconf's qrI, and a renderer for it.
struct RenderFixture : ::testing::Test {
  std::unique_ptr<testsym::FakeDoc> doc;
  std::unique_ptr<coderender::CodeRenderer> r;

  void use(int version, const std::string& text = "Glyphora test") {
    doc = std::make_unique<testsym::FakeDoc>(testsym::encode(text, version));
    appconf::qrI() = doc.get();
    r = std::make_unique<coderender::CodeRenderer>(doc.get());
  }
  void SetUp() override {
    appconf::new_project();
    appconf::debug() = false;
    use(2);
  }
  void TearDown() override {
    appconf::ws().overlay = nullptr;
    appconf::ws().backdropFg = nullptr;
    appconf::ws().backdropBg = nullptr;
    appconf::qrI() = nullptr;
    appconf::debug() = false;
    appconf::new_project();
  }
  static void set(const char* k, tools::Value v) { appconf::qri().set_attr(k, std::move(v)); }
  static void setqr(const char* k, tools::Value v) { appconf::qr().set_attr(k, std::move(v)); }
};
