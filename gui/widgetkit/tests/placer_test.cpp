// The automatic grid placer: its rules as tables, read back from Tk's grid.
#include <gtest/gtest.h>

#include <optional>

#include "wk_fixture.h"

namespace {

class Placer : public WkTest {};

struct Step {
  tk::Options options;
  std::pair<int, int> placed;
  wk::GridCounters after;
};

void run_steps(tk::Widget& container, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    auto l = tk::make<tk::Label>(container, tk::Options{{"text", "x"}});
    wk::gri(l, steps[i].options);
    EXPECT_EQ(WkTest::cell(*l), steps[i].placed);
    auto c = wk::grid_counters(container);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->row, steps[i].after.row);
    EXPECT_EQ(c->column, steps[i].after.column);
    EXPECT_EQ(c->prev_row, steps[i].after.prev_row);
  }
}

TEST_F(Placer, TypicalSequenceInAFreshContainer) {
  auto f = tk::make<tk::Frame>();
  EXPECT_FALSE(wk::grid_counters(f));
  run_steps(*f, {
                    {{}, {10, 10}, {"10", "10", "10"}},
                    {{}, {20, 10}, {"20", "10", "20"}},
                    {{{"column", "plus10"}}, {20, 20}, {"20", "20", "20"}},
                    {{{"column", "plus10"}}, {20, 30}, {"20", "30", "20"}},
                    {{{"row", "plus1"}}, {21, 10}, {"21", "10", "21"}},
                    {{{"row", 50}}, {50, 10}, {"50", "10", "50"}},
                    {{{"column", 40}}, {50, 40}, {"50", "40", "50"}},
                    {{}, {60, 10}, {"60", "10", "60"}},
                });
}

TEST_F(Placer, RelativeAndExplicitForms) {
  auto f = tk::make<tk::Frame>();
  run_steps(*f, {
                    {{}, {10, 10}, {"10", "10", "10"}},
                    {{{"column", "plus10"}}, {10, 20}, {"10", "20", "10"}},
                    // both plus10: row and column advance together
                    {{{"row", "plus10"}, {"column", "plus10"}}, {20, 30}, {"20", "30", "20"}},
                    // an explicit row equal to the previous one keeps the column
                    {{{"row", 20}}, {20, 30}, {"20", "30", "20"}},
                    {{{"row", "plus10"}}, {30, 10}, {"30", "10", "30"}},
                    {{{"column", "plus1"}}, {30, 11}, {"30", "11", "30"}},
                    // a smaller explicit row is taken as it is, the next continues from there
                    {{{"row", 5}}, {5, 10}, {"5", "10", "5"}},
                    {{}, {15, 10}, {"15", "10", "15"}},
                });
}

TEST_F(Placer, CountersBelongToTheContainer) {
  auto a = tk::make<tk::Frame>();
  auto b = tk::make<tk::Frame>();
  auto x1 = wk::gri(tk::make<tk::Label>(a));
  auto x2 = wk::gri(tk::make<tk::Label>(a));
  auto y1 = wk::gri(tk::make<tk::Label>(b));
  EXPECT_EQ(cell(*x2), std::make_pair(20, 10));
  EXPECT_EQ(cell(*y1), std::make_pair(10, 10));
  EXPECT_EQ(wk::grid_counters(a)->row_number(), 20);
}

TEST_F(Placer, AlignmentAndPadding) {
  struct Case {
    tk::Options options;
    wk::Place how;
    std::string sticky, padx, pady;
  } cases[] = {
      {{}, {}, "w", "1", "1"},
      {{{"sticky", "center"}}, {}, "", "1", "1"},
      {{{"sticky", "nwe"}}, {}, "new", "1", "1"},  // Tk orders the sides
      {{}, {.pad = 0}, "w", "0", "0"},
      {{{"padx", 3}}, {}, "w", "3", "1"},
      {{{"pady", tk::pair(4, 0)}}, {.pad = 2}, "w", "2", "4 0"},
  };
  auto f = tk::make<tk::Frame>();
  for (auto& c : cases) {
    auto l = wk::gri(tk::make<tk::Label>(f), c.options, c.how);
    auto info = l->grid_info();
    EXPECT_EQ(info["sticky"], c.sticky);
    EXPECT_EQ(info["padx"], c.padx);
    EXPECT_EQ(info["pady"], c.pady);
  }
}

TEST_F(Placer, OtherGridOptionsPassThrough) {
  auto f = tk::make<tk::Frame>();
  auto l = wk::gri(tk::make<tk::Label>(f), {{"columnspan", 3}, {"rowspan", 2}});
  EXPECT_EQ(l->grid_info()["columnspan"], "3");
  EXPECT_EQ(l->grid_info()["rowspan"], "2");
  EXPECT_EQ(wk::grid_counters(f)->column, "10");
}

TEST_F(Placer, InvisibleWidgetIsNotPlacedAndChangesNothing) {
  auto f = tk::make<tk::Frame>();
  auto first = wk::gri(tk::make<tk::Label>(f));
  auto frame = tk::make<tk::Frame>(f);
  const auto& back = wk::gri(frame, {}, {.visible = false});
  EXPECT_EQ(back, frame);  // still the widget itself
  EXPECT_TRUE(frame->grid_info().empty());
  EXPECT_EQ(wk::grid_counters(f)->row, "10");
  EXPECT_EQ(wk::pFrame(), nullptr);
  for (std::optional<bool> v : {std::optional<bool>(true), std::optional<bool>()}) {
    auto l = wk::gri(tk::make<tk::Label>(f), {}, {.visible = v});
    EXPECT_FALSE(l->grid_info().empty());
  }
}

TEST_F(Placer, MixedRelativeFormsFailInTheGridAndStartAfresh) {
  auto f = tk::make<tk::Frame>();
  wk::gri(tk::make<tk::Label>(f));
  wk::gri(tk::make<tk::Label>(f));
  // Only the column rule applies; "plus1" reaches the grid manager as text.
  EXPECT_THROW(wk::gri(tk::make<tk::Label>(f), {{"row", "plus1"}, {"column", "plus10"}}), tk::TclError);
  EXPECT_EQ(wk::grid_counters(f)->row, "plus1");
  // The next plain placement finds no number in row and starts again at 10.
  auto l = wk::gri(tk::make<tk::Label>(f));
  EXPECT_EQ(cell(*l), std::make_pair(10, 10));
}

// A frame of a class of its own: what it is decides, not what it is called.
class Panel : public wk::Frame {
 public:
  explicit Panel(tk::Master m) : wk::Frame(m, {}) {}
};

TEST_F(Placer, PlacedFramesBecomeTheImplicitParent) {
  auto outer = tk::make<tk::Frame>();
  struct Case {
    std::string what;
    std::shared_ptr<tk::Widget> widget;
    std::shared_ptr<tk::Widget> expect;  // null: pFrame unchanged
  };
  auto tf = tk::make<wk::ToggledFrame>(outer, wk::ToggledFrameArgs{.text = "t"});
  auto vsf = tk::make<wk::VerticalScrolledFrame>(outer);
  std::vector<Case> cases = {
      {"themed frame", tk::make<tk::Frame>(outer), nullptr},
      {"label frame", tk::make<tk::LabelFrame>(outer), nullptr},
      {"toolkit frame", tk::make<wk::Frame>(outer), nullptr},
      {"toolkit label frame", tk::make<wk::LabelFrame>(outer), nullptr},
      {"scrolled frame", vsf, nullptr},
      {"toggled frame", tf, tf->sub_frame},
      {"button", tk::make<wk::Button>(outer), nullptr},
      {"label", tk::make<wk::Label>(outer), nullptr},
      {"labelled combo", tk::make<wk::LabelCombo>(outer), nullptr},
      {"labelled spin box", tk::make<wk::LabelSpinbox>(outer, nullptr), nullptr},
      {"info label", tk::make<wk::LabelInfo>(outer), nullptr},
      {"labelled entry", tk::make<wk::LabelEntry>(outer), nullptr},
  };
  auto panel = tk::make<Panel>(outer);
  cases.push_back({"class derived from the toolkit frame", panel, panel});
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto marker = tk::make<tk::Label>(outer);
    wk::set_pFrame(marker);
    wk::gri(c.widget);
    bool frame_like = c.what.find("frame") != std::string::npos;
    auto expect = c.expect ? c.expect : frame_like ? c.widget : marker;
    EXPECT_EQ(wk::pFrame(), expect);
  }
}

TEST_F(Placer, EveryWidgetClassCanBePlacedAndPacked) {
  auto f = tk::make<tk::Frame>();
  auto g = tk::make<tk::Frame>();
  std::vector<std::shared_ptr<tk::Widget>> widgets = {
      tk::make<tk::Frame>(f),       tk::make<tk::Button>(f),   tk::make<tk::Label>(f),
      tk::make<wk::Combobox>(f),    tk::make<tk::Notebook>(f), tk::make<wk::Entry>(f),
      tk::make<wk::Text>(f),        tk::make<tk::Canvas>(f),   tk::make<tk::Listbox>(f),
      tk::make<tk::Message>(f),     tk::make<tk::Scale>(f),    tk::make<tk::Scrollbar>(f),
      tk::make<tk::Checkbutton>(f), tk::make<tk::Progressbar>(f)};
  int row = 10;
  for (auto& w : widgets) {
    SCOPED_TRACE(w->winfo_class());
    EXPECT_EQ(wk::gri(w), w);
    EXPECT_EQ(cell(*w).first, row);
    row += 10;
  }
  for (auto& w : {tk::make<tk::Label>(g), tk::make<tk::Label>(g)}) EXPECT_EQ(wk::rPack(w), w);
  EXPECT_EQ(tk::callv({"pack", "slaves", g->path()}).strings().size(), 2u);
}

TEST_F(Placer, ToggledFrameBuiltThenPlacedFillsItsSubFrame) {
  auto before = tk::make<tk::Frame>();
  wk::set_pFrame(before);
  auto tf = tk::make<wk::ToggledFrame>(before, wk::ToggledFrameArgs{.text = "Section"});
  wk::gri(tf);
  {
    auto block = tf->block();
    auto a = tk::make<wk::Label>(tk::Options{{"text", "a"}});
    auto b = tk::make<wk::Label>(tk::Options{{"text", "b"}});
    auto c = tk::make<wk::Label>(tk::Options{{"text", "c"}});
    for (auto& l : {a, b, c}) EXPECT_EQ(l->master_path(), tf->sub_frame->path());
  }
  EXPECT_EQ(wk::pFrame(), before);
}

}  // namespace
