// The composite widgets, the scrolled frame, key input and the error display.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <sstream>

#include "widgetkit/fittext.h"
#include "wk_fixture.h"

namespace {

// --- styles and the collapsible section ------------------------------------------------

class Toggled : public WkTest {};

// Calling init_styles directly rebuilds the pictures even when styles_ready is already true; the
// check at the end depends on that.
TEST_F(Toggled, StylesAndArrows) {
  wk::init_styles();
  auto& s = wk::state();
  EXPECT_TRUE(s.styles_ready);
  EXPECT_EQ(tk::style::lookup("Ice.Label", "background"), "grey");
  EXPECT_EQ(tk::style::lookup("Ice.TButton", "foreground"), "black");
  EXPECT_EQ(s.ice_font->actual("size"), "10");
  EXPECT_EQ(s.ice_font->actual("family"), tk::Font().actual("family"));  // the default family
  EXPECT_EQ(s.batch_preview_font->cget("family"), "Courier");
  imaging::Picture down = s.arrow_down_image->to_picture();
  imaging::Picture up = s.arrow_up_image->to_picture();
  ASSERT_EQ(up.width, down.width);
  ASSERT_EQ(up.height, down.height);
  // Bytes in one picture row, at four bytes a pixel.
  size_t row = static_cast<size_t>(down.width) * 4;
  // The up arrow must be the down arrow mirrored top to bottom. With a height of 10, row 0 is
  // compared with row 9 and row 9 with row 0.
  for (int y = 0; y < down.height; ++y)
    EXPECT_TRUE(std::equal(up.data.begin() + y * row, up.data.begin() + (y + 1) * row,
                           down.data.begin() + (down.height - 1 - y) * row));
  EXPECT_NE(up.data, down.data);  // the arrow is not symmetric top to bottom
  auto first = s.arrow_down_image;
  wk::init_styles();
  EXPECT_NE(s.arrow_down_image, first);  // replaced
}

TEST_F(Toggled, StylesAreSetUpOnceBySections) {
  auto& s = wk::state();
  // Clearing the flag makes the first section run the style setup itself, whatever ran before.
  s.styles_ready = false;
  auto a = tk::make<wk::ToggledFrame>(nullptr);
  ASSERT_TRUE(s.styles_ready);
  auto first = s.arrow_up_image;
  auto b = tk::make<wk::ToggledFrame>(nullptr);
  // The second section finds the flag set and keeps the pictures, so both buttons share one image
  // by name.
  EXPECT_EQ(s.arrow_up_image, first);
  EXPECT_EQ(b->toggle_button->cget("image"), first->name());
}

TEST_F(Toggled, MissingArrowPictureFailsBeforeAnyWindow) {
  // The base folder is global state, so it is kept here and put back before the last section is
  // built.
  std::string saved = appconf::baseDir();
  appconf::baseDir() = "/nonexistent-folder";
  auto& s = wk::state();
  // With the flag still set the section would not load the pictures, and the bad folder would go
  // unnoticed.
  s.styles_ready = false;
  auto children = tk::root()->winfo_children().size();
  EXPECT_ANY_THROW(tk::make<wk::ToggledFrame>(nullptr));
  // The flag must stay false after a failure; otherwise the next section would skip the setup and
  // have no arrows.
  EXPECT_FALSE(s.styles_ready);
  EXPECT_EQ(tk::root()->winfo_children().size(), children);
  appconf::baseDir() = saved;
  auto tf = tk::make<wk::ToggledFrame>(nullptr);  // the next one tries again
  EXPECT_TRUE(s.styles_ready);
}

TEST_F(Toggled, OpenCloseKeepsTheContent) {
  auto tf = tk::make<wk::ToggledFrame>(nullptr, wk::ToggledFrameArgs{.text = "Title"});
  wk::gri(tf);
  // Placing a section makes its sub_frame the pFrame, not the section itself, so widgets made next
  // become its content.
  EXPECT_EQ(wk::pFrame(), tf->sub_frame);
  EXPECT_EQ(tf->labelTitle->get(), "Title");
  EXPECT_EQ(tf->cget("relief"), "solid");
  EXPECT_EQ(tf->cget("borderwidth"), "1");
  auto content = wk::gri(tk::make<wk::Label>(tk::Options{{"text", "inside"}}));
  EXPECT_EQ(content->master_path(), tf->sub_frame->path());
  const auto& s = wk::state();
  EXPECT_EQ(tf->toggle_button->cget("image"), s.arrow_up_image->name());
  EXPECT_EQ(tf->sub_frame->grid_info()["row"], "20");
  EXPECT_EQ(tf->sub_frame->grid_info()["sticky"], "nesw");

  // The button flips show from 1 to 0 and the section takes sub_frame out of the grid. The frame
  // and its children live on, which is why the label is intact after the second press.
  tf->toggle_button->invoke();
  EXPECT_EQ(tf->show->get(), 0);
  EXPECT_TRUE(tf->sub_frame->grid_info().empty());
  EXPECT_EQ(tf->toggle_button->cget("image"), s.arrow_down_image->name());
  tf->toggle_button->invoke();
  EXPECT_FALSE(tf->sub_frame->grid_info().empty());
  EXPECT_EQ(content->get(), "inside");
  EXPECT_EQ(tf->toggle_button->cget("image"), s.arrow_up_image->name());
  // Layout of the title bar.
  EXPECT_EQ(tf->toggle_button->grid_info()["pady"], "4 0");
  // cell gives the row first, then the column. The button sits in column 20, while column 10 takes
  // the spare width and keeps the arrow at the right.
  EXPECT_EQ(cell(*tf->toggle_button), std::make_pair(10, 20));
  EXPECT_EQ(tf->grid_columnconfigure(10, "weight"), "10");
  EXPECT_EQ(tf->toggle_button->cget("takefocus"), "0");
}

TEST_F(Toggled, WithoutArrowButton) {
  auto tf = tk::make<wk::ToggledFrame>(nullptr, wk::ToggledFrameArgs{.doToggle = false, .stickySub = "nw"});
  EXPECT_EQ(tf->toggle_button, nullptr);
  EXPECT_EQ(tf->sub_frame->grid_info()["sticky"], "nw");
  // Without a button nothing flips show, so it is set by hand. toggle() applies the value it
  // finds; if it inverted show itself, the content would stay visible here.
  tf->show->set(0);
  tf->toggle();
  EXPECT_TRUE(tf->sub_frame->grid_info().empty());
}

TEST_F(Toggled, OptionsItSetsItselfAreRefused) {
  // Two different refusals: relief collides with an option the section sets itself, padx meets the
  // rule against outer padding. Callers see different exception types.
  EXPECT_THROW(tk::make<wk::ToggledFrame>(nullptr, wk::ToggledFrameArgs{}, tk::Options{{"relief", "flat"}}),
               tools::TypeError);
  EXPECT_THROW(tk::make<wk::ToggledFrame>(nullptr, wk::ToggledFrameArgs{}, tk::Options{{"padx", 1}}),
               tools::MyException);
  auto a = tk::make<wk::ToggledFrame>(nullptr, wk::ToggledFrameArgs{.pad = 9});
  EXPECT_EQ(a->cget("padding"), "0");
}

// --- labelled spin box ----------------------------------------------------------------------

struct Host : appconf::GuiMainBase, wk::AltKeyFlag {
  // Plays the held Alt key; the tests switch it while the spin box keeps its pointer to the host.
  bool alt = false;
  bool altKey() const override { return alt; }
};

class Spin : public WkTest {
 protected:
  // Builds a box for 0 to 99. The host is passed as its GuiMainBase, so the widget has to find out
  // for itself whether that object also has an altKey. An empty step function means no large
  // steps.
  std::shared_ptr<wk::LabelSpinbox> make(const appconf::GuiMainBase* gm, std::function<long long()> step = {}) {
    auto ls = tk::make<wk::LabelSpinbox>(nullptr, gm,
                                         wk::LabelSpinboxArgs{.text = "Outline: ", .from_ = 0, .to = 99,
                                                              .large_step_func = std::move(step)});
    ls->pack();
    return ls;
  }
  // Goes through Tk's own invoke, which steps the field and then runs the command, as a click on
  // the arrow does.
  void up(wk::LabelSpinbox& ls) { ls.spinbox->call("invoke", "buttonup"); }
  void down(wk::LabelSpinbox& ls) { ls.spinbox->call("invoke", "buttondown"); }
  Host host;
};

// Blanks around the number and one sign are accepted, and everything between must be decimal
// digits. A number too large for long long is still an integer and is held at LLONG_MAX or
// LLONG_MIN, so only text that is no integer gives nullopt.
TEST_F(Spin, ParseIntegerIsAFullMatch) {
  struct Case {
    const char* text;
    std::optional<long long> value;
  } cases[] = {
      {"8", 8},        {" 8 ", 8},     {"+8", 8},       {"-3", -3},    {"\t12\n", 12}, {"8.5", std::nullopt},
      {"8x", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {" ", std::nullopt}, {"1 2", std::nullopt},
      {"0x10", std::nullopt}, {"99999999999999999999999", LLONG_MAX}, {"-99999999999999999999999", LLONG_MIN},
      {"9223372036854775807", LLONG_MAX}, {"-9223372036854775808", LLONG_MIN},
  };
  for (auto& c : cases) EXPECT_EQ(wk::parse_integer(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(Spin, BuildsCaptionAndFieldAndBecomesPWidget) {
  auto ls = make(&host);
  EXPECT_EQ(ls->label->get(), "Outline: ");
  EXPECT_EQ(cell(*ls->spinbox), std::make_pair(0, 1));
  EXPECT_EQ(ls->spinbox->cget("width"), "3");
  EXPECT_EQ(wk::pWidget(), ls);
  EXPECT_EQ(ls->cget("padding"), "0");
  // Unlike the plain frame, which accepts pad and forces the padding to zero, this widget refuses
  // the option.
  EXPECT_THROW(tk::make<wk::LabelSpinbox>(nullptr, nullptr, wk::LabelSpinboxArgs{}, tk::Options{{"pad", 2}}),
               tools::TypeError);
}

TEST_F(Spin, SetClampsAndRecordsTheGivenValue) {
  auto ls = make(&host);
  // The field gets the clamped 99, but last_value keeps the 150 that was asked for. Code that
  // reads last_value must not take it to be within the range.
  ls->set(150);
  EXPECT_EQ(ls->spinbox->get(), "99");
  EXPECT_EQ(ls->get(), 99);
  EXPECT_EQ(ls->last_value, 150);
  ls->set(-5);
  EXPECT_EQ(ls->spinbox->get(), "0");
  // set() compares with the recorded value, not with the field. After 42 is recorded and 7 typed,
  // a second set(42) changes nothing and the typed 7 survives.
  ls->set(42);
  ls->spinbox->set(7);  // the user typed 7
  ls->set(42);          // same as recorded: the field is not written
  EXPECT_EQ(ls->spinbox->get(), "7");
}

// get() parses the field, then clamps: "150" gives 99, and a text of twenty nines is first held at
// LLONG_MAX and then clamped to 99 too. Reading a valid text leaves it alone; only the fallback to
// a last value rewrites the field.
TEST_F(Spin, TextThatIsNoInteger) {
  struct Case {
    std::string text;
    long long value;
  } valid[] = {{" 8 ", 8}, {"+8", 8}, {"99999999999999999999", 99}, {"-99999999999999999999", 0}, {"150", 99}};
  auto ls = make(&host);
  for (auto& c : valid) {
    ls->spinbox->set(std::optional<std::string>(c.text));
    EXPECT_EQ(ls->get(), c.value) << c.text;
    EXPECT_EQ(ls->spinbox->get(), c.text);  // a valid text is not rewritten
  }
  // Before any value: from_, and the letters stay.
  ls->spinbox->set(std::optional<std::string>("abc"));
  // Nothing has been recorded yet, so there is no value to write back and get() answers with the
  // lower bound.
  EXPECT_EQ(ls->get(), 0);
  EXPECT_EQ(ls->spinbox->get(), "abc");
  ls->spinbox->set(std::optional<std::string>("8.5"));
  EXPECT_EQ(ls->get(), 0);
  // With a last value: it, written back into the field.
  ls->set(12);
  ls->spinbox->set(std::optional<std::string>("abc"));
  EXPECT_EQ(ls->get(), 12);
  EXPECT_EQ(ls->spinbox->get(), "12");
}

// Tk has already stepped the field when the handler runs, so the large step counts from
// last_value. From 5 the arrow shows 6, then 5 + 12 = 17 replaces it; counting from the field
// would give 18.
TEST_F(Spin, LargeStepsWhileAltIsHeld) {
  int calls = 0;
  auto ls = make(&host, [&] {
    ++calls;
    return 12LL;
  });
  ls->set(5);
  host.alt = true;
  up(*ls);
  EXPECT_EQ(ls->spinbox->get(), "17");
  EXPECT_EQ(ls->last_value, 17);
  EXPECT_EQ(calls, 1);
  // Downwards the same amount is taken off the recorded value: 17 - 12 = 5.
  down(*ls);
  EXPECT_EQ(ls->get(), 5);
  // 95 + 12 = 107 is cut to 99, and further down 5 - 12 = -7 is cut to 0.
  ls->set(95);
  up(*ls);
  EXPECT_EQ(ls->get(), 99);
  ls->set(5);
  down(*ls);
  EXPECT_EQ(ls->get(), 0);
  // At the end of the range the step changes nothing: no large step.
  ls->set(99);
  // Cleared so that the check below sees only this press. The arrow leaves the field at 99, equal
  // to last_value, and the step function is not asked at all.
  calls = 0;
  up(*ls);
  EXPECT_EQ(ls->get(), 99);
  EXPECT_EQ(ls->last_value, 99);
  EXPECT_EQ(calls, 0);
  host.alt = false;
  ls->set(5);
  up(*ls);
  EXPECT_EQ(ls->get(), 6);
}

TEST_F(Spin, AltMakesNoDifferenceWithoutFlagOrFunction) {
  // Large steps need both a host with an altKey and a step function. The first box lacks the
  // former, the second the latter, and each moves by one from 5 to 6.
  appconf::GuiMainBase plain;  // no altKey
  auto a = make(&plain, [] { return 12LL; });
  a->set(5);
  up(*a);
  EXPECT_EQ(a->get(), 6);
  host.alt = true;
  auto b = make(&host);
  b->set(5);
  up(*b);
  EXPECT_EQ(b->get(), 6);
}

TEST_F(Spin, ErrorOfTheStepFunctionKeepsThePlainStep) {
  // The return type is written out because a body that only throws would be deduced as void, which
  // does not convert to a function returning long long.
  auto ls = make(&host, []() -> long long { throw tools::ValueError("no size"); });
  ls->set(5);
  host.alt = true;
  up(*ls);  // the error goes to Tk's handling of errors in callbacks
  tk::update();
  // Tk's own step to 6 came before the function threw, and the new value was never recorded, so
  // field and last_value differ here.
  EXPECT_EQ(ls->spinbox->get(), "6");
  EXPECT_EQ(ls->last_value, 5);
}

// --- info label ---------------------------------------------------------------------------------

class Info : public WkTest {};

// The joined text is label, addSpace blanks, value, addSpace blanks, suffix. The second run of
// blanks is kept without a suffix, so "Size:" and "-" with three blanks end in three blanks.
TEST_F(Info, JoinedForm) {
  struct Case {
    wk::LabelInfoArgs args;
    std::string first, after640;
  } cases[] = {
      {{.labelText = "Size:", .infoText = "-", .suffix = "[pixels]"}, "Size: - [pixels]", "Size: 640 [pixels]"},
      {{.labelText = "Size:", .infoText = "-"}, "Size: - ", "Size: 640 "},
      {{.labelText = "Size:", .infoText = "-", .addSpace = 0, .suffix = "px"}, "Size:-px", "Size:640px"},
      {{.labelText = "Size:", .infoText = "-", .addSpace = 3}, "Size:   -   ", "Size:   640   "},
      {{.labelText = "cm:", .infoText = 2.5}, "cm: 2.5 ", "cm: 640 "},
  };
  for (auto& c : cases) {
    auto li = tk::make<wk::LabelInfo>(nullptr, c.args);
    EXPECT_EQ(li->label->get(), c.first);
    // set() exchanges only the value; label, blanks and suffix are composed again from the
    // arguments given at construction.
    li->set(640);
    EXPECT_EQ(li->label->get(), c.after640);
  }
}

// In the separate form the value has its own widget and set() touches only that one. The suffix
// does not appear in it: after set("b.png") the text is exactly "b.png".
TEST_F(Info, SeparateForm) {
  auto hor = tk::make<wk::LabelInfo>(nullptr, wk::LabelInfoArgs{.labelText = "File:", .infoText = "a.png",
                                                                 .joined = false, .suffix = "x"});
  hor->set("b.png");
  EXPECT_EQ(hor->info->get(), "b.png");
  EXPECT_EQ(hor->label->get(), "File:");
  EXPECT_EQ(cell(*hor->info), std::make_pair(0, 1));
  // Side by side, the value's column takes the spare width; stacked, column 0 gets no weight.
  EXPECT_EQ(hor->grid_columnconfigure(1, "weight"), "1");
  auto vert = tk::make<wk::LabelInfo>(nullptr, wk::LabelInfoArgs{.joined = false, .stack = "vert"});
  EXPECT_EQ(cell(*vert->info), std::make_pair(1, 0));
  EXPECT_EQ(vert->grid_columnconfigure(0, "weight"), "0");
}

// --- labelled entry, combo box ---------------------------------------------------------------------

class Combo : public WkTest {};

// By default the entry stands below its label and stretches with column 0. Side by side it keeps
// the width it was given, so neither sticky nor weight is set.
TEST_F(Combo, LabelEntryLayouts) {
  auto le = tk::make<wk::LabelEntry>(nullptr);
  EXPECT_EQ(le->label->get(), "Label Text:");
  EXPECT_EQ(le->get(), "Entry Text");
  EXPECT_EQ(cell(*le->entry), std::make_pair(1, 0));
  EXPECT_EQ(le->entry->grid_info()["sticky"], "ew");
  EXPECT_EQ(le->grid_columnconfigure(0, "weight"), "1");
  le->set("new");
  EXPECT_EQ(le->entry->get(), "new");
  le->selection_range(0, 2);
  // sel.last is the position behind the last selected character, so selecting 0 to 2 covers two
  // characters.
  EXPECT_EQ(le->entry->index("sel.last"), 2);
  auto hor = tk::make<wk::LabelEntry>(nullptr, wk::LabelEntryArgs{.entryWidth = 7, .stack = "hor"});
  EXPECT_EQ(cell(*hor->entry), std::make_pair(0, 1));
  EXPECT_EQ(hor->entry->grid_info()["sticky"], "");
  EXPECT_EQ(hor->entry->cget("width"), "7");
  EXPECT_EQ(hor->grid_columnconfigure(0, "weight"), "0");
  for (const char* opt : {"padx", "pady"}) {
    try {
      tk::make<wk::LabelEntry>(nullptr, wk::LabelEntryArgs{}, tk::Options{{opt, 3}});
      FAIL();
    } catch (const tools::MyException& e) {
      EXPECT_EQ(e.message(), "pady and padx not allowed in LabelEntry");
    }
  }
}

TEST_F(Combo, LabelComboInitialValues) {
  auto d = tk::make<wk::LabelCombo>(nullptr);
  EXPECT_EQ(d->get(), "1");
  EXPECT_EQ(d->combo->cget_obj("values").strings(), (std::vector<std::string>{"1", "2", "a", "300!", "400"}));
  EXPECT_EQ(d->combo->cget("state"), "readonly");
  EXPECT_EQ(d->label->get(), "LabelText:");
  EXPECT_EQ(wk::pWidget(), d);
  EXPECT_EQ(cell(*d->combo), std::make_pair(1, 0));
  struct Case {
    std::variant<std::string, long long> v;
    std::string shown;
  } cases[] = {{4LL, "400"}, {5LL, "err"}, {-1LL, "400"}, {-6LL, "err"}, {std::string(""), ""},
               {std::string("not listed"), "not listed"}};
  // A number is a position counted from 0, or from the end when negative; a string is shown as it
  // is, listed or not. With five values 4 and -1 both mean "400", while 5 and -6 fall outside and
  // show "err".
  for (auto& c : cases) {
    auto lc = tk::make<wk::LabelCombo>(nullptr, wk::LabelComboArgs{.combo_text_value = c.v});
    EXPECT_EQ(lc->get(), c.shown);
  }
  auto hor = tk::make<wk::LabelCombo>(
      nullptr, wk::LabelComboArgs{.comboWidth = 8, .stack = "hor", .state = "normal", .height = 15});
  EXPECT_EQ(cell(*hor->combo), std::make_pair(0, 1));
  EXPECT_EQ(hor->combo->cget("width"), "8");
  EXPECT_EQ(hor->combo->cget("height"), "15");
  EXPECT_EQ(hor->combo->grid_info()["padx"], "1 0");
}

TEST_F(Combo, PageKeysStepAndAnnounce) {
  auto lc = tk::make<wk::LabelCombo>(nullptr);
  lc->pack();
  int selected = 0;
  // Bound on the composite, although the keys below go to the inner combo box; callers need not
  // know the inner widget.
  lc->bind("<<ComboboxSelected>>", [&](const tk::Event&) {
    ++selected;
    return tk::Result::Continue;
  });
  auto& c = *lc->combo;
  key(c, "<Next>");
  EXPECT_EQ(lc->get(), "2");
  EXPECT_EQ(selected, 1);  // at once, before the key handler returned
  key(c, "<Prior>");
  key(c, "<Prior>");  // at the first value: stays, still announced
  EXPECT_EQ(lc->get(), "1");
  EXPECT_EQ(selected, 3);
  // Position 4 is the last of the five values, so the next page key stays there but still
  // announces. Moving with current() announces nothing: the count only goes from 3 to 4.
  lc->current(4);
  key(c, "<Next>");
  EXPECT_EQ(lc->get(), "400");
  EXPECT_EQ(selected, 4);
  // From position -1 a step up has nowhere to go and leaves the text, while a step down leads to
  // -1 + 1 = 0, the first value.
  lc->set("zz");  // not one of the values: position -1
  key(c, "<Prior>");
  EXPECT_EQ(lc->get(), "zz");
  key(c, "<Next>");
  EXPECT_EQ(lc->get(), "1");
}

// With no values both keys ask for positions that do not exist. That must neither throw out of the
// key handler nor suppress the event.
TEST_F(Combo, EmptyListStillAnnounces) {
  auto c = tk::make<wk::Combobox>(nullptr, tk::Options{{"values", tk::list({})}});
  c->pack();
  int selected = 0;
  c->bind("<<ComboboxSelected>>", [&](const tk::Event&) {
    ++selected;
    return tk::Result::Continue;
  });
  key(*c, "<Next>");
  key(*c, "<Prior>");
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(c->get(), "");
  EXPECT_THROW(c->current(3), tk::TclError);  // the plain operation still reports
  c->select_index(3);                          // select_index drops "out of range"
}

TEST_F(Combo, WheelNeverChangesTheValue) {
  auto holder = tk::make<tk::Frame>();
  holder->pack();
  auto c = tk::make<wk::Combobox>(holder, tk::Options{{"values", tk::list({"a", "b", "c"})}});
  c->pack();
  // Starting in the middle of the list makes a step in either direction visible.
  c->current(1);
  tk::update();
  std::vector<int> deltas;
  // The hook receives wheel turns in one form: button 4 arrives as delta 120 and button 5 as -120,
  // beside the real delta of a MouseWheel event.
  wk::state().mouse_wheel.set([&](const tk::Event& e) {
    deltas.push_back(e.delta);
    return tk::Result::Continue;
  });
  c->event_generate("<MouseWheel>", {{"delta", 120}});
  c->event_generate("<Button-4>", {{"x", 2}, {"y", 2}});
  c->event_generate("<Button-5>", {{"x", 2}, {"y", 2}});
  tk::update();
  EXPECT_EQ(c->get(), "b");
  EXPECT_EQ(deltas, (std::vector<int>{120, 120, -120}));

  wk::state().mouse_wheel.reset();
  // The box gets the focus first, so that the check at the end can see it move to the master.
  c->focus_force();
  tk::update();
  c->event_generate("<Button-5>", {{"x", 2}, {"y", 2}});
  tk::update();
  EXPECT_EQ(c->get(), "b");
  EXPECT_EQ(tk::focus_get(), holder->path());  // the master takes the focus
}

// The exception must not travel through Tk's C code into event_generate. It is turned into a
// background error, which Tk reports from the event loop, hence the update() before looking.
TEST_F(Combo, HookErrorReachesTkHandling) {
  auto c = tk::make<wk::Combobox>(nullptr, tk::Options{{"values", tk::list({"a"})}});
  c->pack();
  tk::update();
  wk::state().mouse_wheel.set([](const tk::Event&) -> tk::Result { throw tools::ValueError("hook failed"); });
  c->event_generate("<MouseWheel>", {{"delta", -120}});
  tk::update();
  ASSERT_EQ(background_errors.size(), 1u);
  EXPECT_NE(background_errors[0].find("hook failed"), std::string::npos);
}

// --- key input -------------------------------------------------------------------------------------

TEST_F(Combo, WidgetHasKeyInput) {
  auto ls = tk::make<wk::LabelSpinbox>(nullptr, nullptr);
  struct Case {
    std::shared_ptr<tk::Widget> w;
    bool expect;
  } cases[] = {
      {tk::make<wk::Entry>(), true},
      {tk::make<wk::Entry>(nullptr, tk::Options{{"state", "disabled"}}), false},
      {tk::make<wk::Entry>(nullptr, tk::Options{{"state", "readonly"}}), false},
      {tk::make<wk::Combobox>(nullptr, tk::Options{{"state", "readonly"}}), false},
      {tk::make<wk::Combobox>(nullptr), true},
      {tk::make<wk::Text>(), true},
      {tk::make<wk::Text>(nullptr, tk::Options{{"state", "disabled"}}), false},
      {ls->spinbox, true},
      {tk::make<wk::Button>(), false},
      {tk::make<wk::Label>(), false},
      {tk::make<tk::Entry>(), false},  // a plain Tk entry is not the toolkit's
  };
  for (auto& c : cases) EXPECT_EQ(wk::widget_has_key_input(*c.w), c.expect) << c.w->winfo_class();
  EXPECT_TRUE(wk::widget_has_key_input(cases[0].w->path()));
  // A path that names no window answers false instead of throwing.
  EXPECT_FALSE(wk::widget_has_key_input(".nosuchwindow"));
}

// --- scrolled frame ----------------------------------------------------------------------------------

class Scrolled : public WkTest {
 protected:
  // The weights let the scrolled frame follow the 300x200 window, so the amount of content alone
  // decides whether there is something to scroll. Widgets made by the tests land in interior
  // through pFrame.
  void SetUp() override {
    WkTest::SetUp();
    tk::root()->geometry("300x200");
    v = tk::make<wk::VerticalScrolledFrame>(nullptr);
    v->grid({{"row", 0}, {"column", 0}, {"sticky", "nsew"}});
    tk::root()->grid_rowconfigure(0, {{"weight", 1}});
    tk::root()->grid_columnconfigure(0, {{"weight", 1}});
    v->grid_rowconfigure(0, {{"weight", 10}});
    v->grid_columnconfigure(0, {{"weight", 10}});
    wk::set_pFrame(v->interior);
  }
  // update() runs Tk's pending layout work; the scroll region and the scrolling state are not
  // current before it.
  void fill(int n) {
    for (int i = 0; i < n; ++i) wk::gri(tk::make<wk::Label>(tk::Options{{"text", "line " + std::to_string(i)}}));
    tk::update();
  }
  // Tk answers with two fractions, and stod stops at the blank after the first, the upper edge of
  // the view.
  double top() { return std::stod(v->canvas->saved_yview()); }
  std::shared_ptr<wk::VerticalScrolledFrame> v;
};

TEST_F(Scrolled, LongContentScrollsByFifteenPixels) {
  fill(40);
  ASSERT_TRUE(v->scrolling());
  EXPECT_EQ(v->canvas->cget("yscrollincrement"), "15");
  // The region is the content, ended a whole number of steps below the first view.
  std::istringstream region(v->canvas->cget("scrollregion"));
  int x0 = -1, y0 = -1, w = 0, h = 0;
  region >> x0 >> y0 >> w >> h;
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(w, v->interior->winfo_reqwidth());
  // The region's height is rounded up so that the way from first to last view is a multiple of 15.
  // Content of 803 in a canvas of 200 leaves 603, which becomes 615, so the region is 815 high.
  EXPECT_GE(h, v->interior->winfo_reqheight());
  EXPECT_LT(h, v->interior->winfo_reqheight() + 15);
  EXPECT_EQ((h - v->canvas->winfo_height()) % 15, 0);
  v->canvas->yview({"scroll", 1, "units"});
  tk::update();
  EXPECT_EQ(v->canvas->canvasy(0), 15);
  // Dragging the scrollbar reaches the canvas.
  tk::callv({v->scrollbar->cget("command"), "moveto", 0.5});
  tk::update();
  EXPECT_GT(top(), 0.4);
  // The other direction: after the canvas moves, the scrollbar shows the same position.
  EXPECT_EQ(v->scrollbar->get()[0], top());
}

TEST_F(Scrolled, ShortContentSwitchesScrollingOff) {
  fill(40);
  // Leaves the top first, so that the return to 0 once the content is short really is a change.
  v->canvas->yview({"scroll", 1, "units"});
  // Remove most of the content: the frame's size stays, the content decides.
  auto kids = v->interior->winfo_children();
  for (size_t i = 2; i < kids.size(); ++i) tk::callv({"destroy", kids[i]});
  tk::update();
  EXPECT_FALSE(v->scrolling());
  EXPECT_EQ(top(), 0.0);
  // While scrolling is off the replaced yview swallows the command and answers with an empty
  // string; the scrollbar's command has no effect either.
  EXPECT_EQ(v->canvas->yview({"scroll", 2, "units"}), "");
  tk::callv({v->scrollbar->cget("command"), "moveto", 0.5});
  tk::update();
  EXPECT_EQ(top(), 0.0);
  EXPECT_FALSE(v->can_scroll(1));
  EXPECT_FALSE(v->scroll_units(1));
  // Content that grows in a frame of the same size switches it on again:
  // the scrollbar's arrow (Tk's "scroll 1 units") and trough ("scroll 1
  // pages") move the view.
  fill(40);
  EXPECT_TRUE(v->scrolling());
  tk::callv({v->scrollbar->cget("command"), "scroll", 1, "units"});
  tk::update();
  EXPECT_EQ(v->canvas->canvasy(0), 15);
  tk::callv({v->scrollbar->cget("command"), "scroll", 1, "pages"});
  tk::update();
  // A page on a canvas is nine tenths of its height, far more than the 15 pixels of a unit.
  EXPECT_GT(v->canvas->canvasy(0), 100);
  tk::root()->geometry("300x180");
  tk::update();
  EXPECT_TRUE(v->scrolling());
}

TEST_F(Scrolled, TheWheelStepsToBothEndsAndNoFurther) {
  fill(40);
  EXPECT_FALSE(v->can_scroll(-1));  // at the top
  // The bound of 1000 ends the loop should scroll_units keep reporting success.
  int steps = 0;
  while (v->scroll_units(1) && steps < 1000) ++steps;
  tk::update();
  ASSERT_GT(steps, 0);
  // The end shows the content's foot whole (less than a step below it),
  // and the view stops there; a drag to the end shows the same.
  const auto kids = v->interior->winfo_children();
  auto last = tk::Widget::from_path(kids.back());
  ASSERT_TRUE(last);
  // Distance from the foot of the last line to the lower edge of the canvas; negative would mean
  // the line is cut off.
  auto gap = [&] {
    return v->canvas->winfo_rooty() + v->canvas->winfo_height() - (last->winfo_rooty() + last->winfo_height() + 1);
  };
  EXPECT_GE(gap(), 0);
  EXPECT_LT(gap(), wk::VerticalScrolledFrame::kUnit);
  // The end reached by the wheel is kept, the view taken back to the top and then dragged to the
  // end, so both ways must stop at the same pixel.
  const double end = v->canvas->canvasy(0);
  tk::callv({v->scrollbar->cget("command"), "moveto", 0.0});
  tk::callv({v->scrollbar->cget("command"), "moveto", 1.0});
  tk::update();
  EXPECT_EQ(v->canvas->canvasy(0), end);
  EXPECT_FALSE(v->can_scroll(1));
  EXPECT_TRUE(v->can_scroll(-1));
  while (v->scroll_units(-1) && steps < 2000) ++steps;
  EXPECT_EQ(top(), 0.0);
}

TEST_F(Scrolled, TheEndOfTheScrollIsTheFootOfThePanelOnTop) {
  // Two panels in one cell, the shorter one raised over the taller: the
  // scroll ends at the raised panel's foot, not the lower one's.
  auto tall = tk::make<wk::Frame>(v->interior, tk::Options{{"width", 200}, {"height", 900}});
  auto shorter = tk::make<wk::Frame>(v->interior, tk::Options{{"width", 200}, {"height", 500}});
  // Both panels share row 20, column 10. The padding of 1 above and 2 below counts as content: 500
  // + 3 = 503 and 900 + 3 = 903.
  for (auto& f : {tall, shorter}) f->grid({{"row", 20}, {"column", 10}, {"sticky", "nsew"}, {"pady", tk::pair(1, 2)}});
  shorter->lift();
  tk::update();
  // Raising a panel changes the stacking order, not a size, so the fit is asked for explicitly
  // here.
  v->fit_content();
  tk::update();
  EXPECT_EQ(v->content_height(), 503);
  v->canvas->saved_yview({"moveto", 1.0});
  tk::update();
  // Canvas coordinate of the lower edge of the last view. It may pass the raised panel's foot by
  // less than one step, because the view moves in whole steps.
  const double bottom = v->canvas->canvasy(0) + v->canvas->winfo_height();
  EXPECT_GE(bottom, 503);
  EXPECT_LT(bottom, 503 + wk::VerticalScrolledFrame::kUnit);
  // Taken out of the cell, the taller one is the content again.
  shorter->grid_remove();
  tk::update();
  v->fit_content();
  EXPECT_EQ(v->content_height(), 903);
}

TEST_F(Scrolled, ContentWiderThanTheMostTheCanvasMayTakeIsGivenItsWidth) {
  // An empty geometry lets the window follow its content again. Together with weight 0 and sticky
  // "nw" nothing stretches the canvas, so its width is what the scrolled frame asks for.
  tk::root()->geometry("");
  tk::root()->grid_columnconfigure(0, {{"weight", 0}});
  v->grid({{"row", 0}, {"column", 0}, {"sticky", "nw"}});
  // A panel whose close button sits in the last column, right of a stretching one.
  auto panel = wk::gri(tk::make<wk::Frame>(v->interior), {{"sticky", "nsew"}});
  auto wide = tk::make<wk::Frame>(panel, tk::Options{{"width", 600}, {"height", 40}});
  wide->grid({{"row", 0}, {"column", 0}, {"sticky", "nsew"}});
  auto close = tk::make<wk::Button>(panel, tk::Options{{"text", "X"}});
  close->grid({{"row", 0}, {"column", 1}, {"sticky", "ne"}});
  // Only the weighted column gives way when the panel gets less than it asks for, so the cut comes
  // out of the wide frame and the button keeps its place.
  panel->grid_columnconfigure(0, {{"weight", 10}});
  tk::update();
  ASSERT_GT(v->canvas->winfo_width(), 600);
  v->set_max_width(400);
  tk::update();
  EXPECT_EQ(v->canvas->winfo_width(), 400);
  // The interior must be narrowed along with the canvas. Left at its wish of more than 600 pixels,
  // its last column with the button would lie outside the visible 400.
  EXPECT_EQ(v->interior->winfo_width(), 400);
  EXPECT_LE(close->winfo_rootx() + close->winfo_width(), v->canvas->winfo_rootx() + 400);
  EXPECT_GE(close->winfo_rootx(), v->canvas->winfo_rootx());
  // No bound: the content's own width again.
  v->set_max_width(std::nullopt);
  tk::update();
  EXPECT_EQ(v->canvas->winfo_width(), v->interior->winfo_reqwidth());
}

TEST_F(Scrolled, TheWheelMovesTheInnermostAreaThatCanMoveThenTheOneAroundIt) {
  // An inner scrolled area in the outer one's content, with lines above and below it.
  tk::root()->geometry("300x200");
  fill(3);
  auto inner = tk::make<wk::VerticalScrolledFrame>(v->interior);
  wk::gri(inner, {{"sticky", "nsew"}});
  // At 120 pixels the inner canvas is much shorter than its thirty lines, so it has a range of its
  // own inside the outer one.
  inner->canvas->configure({{"height", 120}});
  wk::set_pFrame(inner->interior);
  for (int i = 0; i < 30; ++i) wk::gri(tk::make<wk::Label>(tk::Options{{"text", "inner " + std::to_string(i)}}));
  // pFrame goes back to the outer interior, so the ten lines that follow land below the inner area
  // and not in it.
  wk::set_pFrame(v->interior);
  fill(10);
  tk::update();
  ASSERT_TRUE(inner->scrolling());
  ASSERT_TRUE(v->scrolling());
  // Calls the wheel handler directly with a made-up event. The area is looked up from the screen
  // position, here 5 pixels inside the given widget, and the result tells whether anything moved.
  auto wheel_at = [&](const tk::Widget& w, int button) {
    tk::Event e;
    e.num = button;
    e.x_root = w.winfo_rootx() + 5;
    e.y_root = w.winfo_rooty() + 5;
    return wk::scroll_wheel(e);
  };
  auto inner_top = [&] { return inner->canvas->canvasy(0); };
  auto outer_top = [&] { return v->canvas->canvasy(0); };
  // Down over the inner area: the inner one moves while it can.
  EXPECT_TRUE(wheel_at(*inner->canvas, 5));
  tk::update();
  EXPECT_EQ(inner_top(), 15);
  EXPECT_EQ(outer_top(), 0);
  // Runs the inner area to its end; the outer one must not take any of these turns.
  for (int i = 0; i < 100 && inner->can_scroll(1); ++i) wheel_at(*inner->canvas, 5);
  tk::update();
  EXPECT_EQ(outer_top(), 0);
  // At its end it hands on to the outer one.
  EXPECT_TRUE(wheel_at(*inner->canvas, 5));
  tk::update();
  EXPECT_EQ(outer_top(), 15);
  // Up: the inner one first again, back to its top, then the outer.
  const double innerEnd = inner_top();
  // Direction matters for the choice: at its lower end the inner area cannot go down but can go
  // up, so it takes this turn although the outer one is scrolled too.
  wheel_at(*inner->canvas, 4);
  tk::update();
  EXPECT_EQ(inner_top(), innerEnd - 15);
  EXPECT_EQ(outer_top(), 15);
  // Over the outer area's own lines only the outer one moves.
  auto line = tk::Widget::from_path(v->interior->winfo_children().front());
  ASSERT_TRUE(line);
  for (int i = 0; i < 100 && v->can_scroll(-1); ++i) wheel_at(*v->canvas, 4);
  EXPECT_EQ(outer_top(), 0);
  EXPECT_EQ(inner_top(), innerEnd - 15);
  // A page that owns the wheel starts with its own area wherever the pointer is.
  tk::Event e;
  e.num = 5;
  e.x_root = line->winfo_rootx() + 2;
  e.y_root = line->winfo_rooty() + 2;
  // The second argument names the area to start with. The pointer is over an outer line, yet the
  // inner area makes its last step of 15 pixels.
  EXPECT_TRUE(wk::scroll_wheel(e, inner->path()));
  tk::update();
  EXPECT_EQ(inner_top(), innerEnd);
  EXPECT_EQ(outer_top(), 0);
  // Nothing can move: nothing does.
  e.num = 4;
  for (int i = 0; i < 100 && inner->can_scroll(-1); ++i) wk::scroll_wheel(e, inner->path());
  // The inner area is back at its top and the outer one never left it, so the handler reports that
  // nothing moved.
  EXPECT_FALSE(wk::scroll_wheel(e, inner->path()));
}

// The result is in scroll steps, negative for up. The wheel arrives either as button 4 or 5 or,
// with no such button, as the sign of delta; 120 gives -1. No window is needed for this.
TEST(WheelUnits, UpIsAPositiveDeltaOrButtonFour) {
  tk::Event e;
  e.num = 4;
  EXPECT_EQ(wk::wheel_units(e), -1);
  e.num = 5;
  EXPECT_EQ(wk::wheel_units(e), 1);
  e.num = 0;
  e.delta = 120;
  EXPECT_EQ(wk::wheel_units(e), -1);
  e.delta = -120;
  EXPECT_EQ(wk::wheel_units(e), 1);
}

TEST_F(Scrolled, WidthFollowsBothWays) {
  // Narrow content: interior is stretched to the canvas.
  fill(2);
  tk::update();
  // The canvas sets the width of the window item, which is how narrow content comes to fill the
  // view.
  EXPECT_EQ(v->canvas->itemcget(v->window_item, "width"), std::to_string(v->canvas->winfo_width()));
  EXPECT_EQ(v->interior->winfo_width(), v->canvas->winfo_width());
  // Wide content: the canvas asks for the content's width.
  auto wide = wk::gri(tk::make<wk::Label>(tk::Options{{"text", std::string(60, 'W')}}));
  tk::update();
  // Here the width goes the other way: the content's requested width is written into the canvas's
  // own option.
  EXPECT_EQ(v->canvas->cget("width"), std::to_string(v->interior->winfo_reqwidth()));
  EXPECT_EQ(v->interior->grid_columnconfigure(10, "weight"), "1");
  EXPECT_EQ(cell(*v->scrollbar), std::make_pair(0, 10));
}

TEST_F(Scrolled, ContentThatWidensLaterIsShownWhole) {
  tk::root()->geometry("");  // the window takes what its content asks for
  // A wider neighbour stretches the canvas beyond the content at first.
  auto wider = tk::make<wk::Frame>(tk::root(), tk::Options{{"width", 400}, {"height", 10}});
  wider->grid({{"row", 1}, {"column", 0}});
  fill(2);
  tk::update();
  ASSERT_EQ(v->interior->winfo_width(), v->canvas->winfo_width());
  // Checks the starting point: the interior is wider than it asks for only because the canvas
  // stretched it. Otherwise the later growth would prove nothing.
  ASSERT_LT(v->interior->winfo_reqwidth(), v->canvas->winfo_width());
  wk::gri(tk::make<wk::Label>(tk::Options{{"text", std::string(60, 'W')}}));
  tk::update();
  // The new line needs more than the 400 pixels the neighbour gave, so the canvas must grow again
  // from the content's request, not from its present width.
  EXPECT_EQ(v->canvas->winfo_width(), v->interior->winfo_reqwidth());
  EXPECT_EQ(v->interior->winfo_width(), v->interior->winfo_reqwidth());  // not cut at the old width
}

TEST_F(Scrolled, APanelRaisedOverAnotherOfTheSameHeightIsShownWhole) {
  // As the host lays out its shared cell: the canvas as wide as its content,
  // two panels in one grid cell, the wider one shown later at the same height.
  tk::root()->geometry("");
  tk::root()->grid_rowconfigure(0, {{"weight", 0}});
  tk::root()->grid_columnconfigure(0, {{"weight", 0}});
  v->grid({{"row", 0}, {"column", 0}, {"sticky", "nw"}});
  auto narrow = tk::make<wk::Frame>(v->interior, tk::Options{{"width", 300}, {"height", 120}});
  auto wide = tk::make<wk::Frame>(v->interior, tk::Options{{"width", 580}, {"height", 120}});
  for (auto& f : {narrow, wide}) f->grid({{"row", 20}, {"column", 10}, {"sticky", "nw"}});
  // grid_remove keeps the cell and its options, so the plain grid() below puts the panel back in
  // the same place.
  wide->grid_remove();
  tk::update();
  ASSERT_EQ(v->canvas->winfo_width(), 300);
  wide->grid();
  wide->lift();
  tk::update();
  // Both panels are 120 high, so width is all that changes; a fit that only reacted to a new
  // height would leave the canvas at 300.
  EXPECT_EQ(v->canvas->winfo_width(), 580);
  EXPECT_EQ(v->interior->winfo_width(), 580);
  EXPECT_EQ(wide->winfo_width(), 580);
  // And back when it is taken out again.
  wide->grid_remove();
  tk::update();
  EXPECT_EQ(v->canvas->winfo_width(), 300);
}

// --- labels that fit their column ---------------------------------------------------------------------

class Fitting : public WkTest {
 protected:
  // The window takes its size from its content, so a label that asked for its full text width
  // would widen the window beyond 300, which the tests check.
  void SetUp() override {
    WkTest::SetUp();
    tk::root()->geometry("");
    // The column's width is the 300-pixel frame's.
    auto wide = tk::make<wk::Frame>(tk::root(), tk::Options{{"width", 300}, {"height", 5}});
    wide->grid({{"row", 0}, {"column", 0}});
  }
  template <class L>
  void place(L& label) {
    // Sticky "we" gives the label the width of the column instead of that of its text; this is the
    // width it has to fit.
    label->grid({{"row", 1}, {"column", 0}, {"sticky", "we"}});
    tk::update();
  }
};

TEST_F(Fitting, APathIsShortenedToTheColumnAndKeptWhole) {
  auto label = tk::make<wk::FitLabel>(tk::root(), wk::Fit::Shorten);
  place(label);
  const std::string path = "/home/user/" + std::string(200, 'p') + "/batch/out";
  label->set(path);
  tk::update();
  EXPECT_EQ(tk::root()->winfo_width(), 300);
  // get() returns the full path and shown() the shortened one, so code that needs the path itself
  // must use get(). The cut is made in the middle: the beginning and the last two parts stay
  // readable.
  EXPECT_EQ(label->get(), path);
  EXPECT_EQ(label->shown(), "/home/\u2026/batch/out");
  EXPECT_LE(label->measure(label->shown()), label->winfo_width());
  label->set("/short");
  tk::update();
  EXPECT_EQ(label->shown(), "/short");
}

TEST_F(Fitting, AMessageWrapsWithinTheColumn) {
  auto label = tk::make<wk::FitLabel>(tk::root(), wk::Fit::Wrap, tk::Options{{"text", "one line"}});
  place(label);
  // Height of a single line, the measure for the wrapped text below.
  const int oneLine = label->winfo_reqheight();
  label->set("IOError: File name too long " + std::string(150, 'n') + ".png");
  tk::update();
  EXPECT_EQ(tk::root()->winfo_width(), 300);
  EXPECT_GT(label->winfo_reqheight(), 2 * oneLine);  // the whole text, on several lines
  EXPECT_EQ(label->shown(), label->get());
  // The wrap length follows the width the label was really given, not the width its text would
  // like.
  EXPECT_EQ(label->cget("wraplength"), std::to_string(wk::wrap_width(label->winfo_width(), 3)));
}

// --- error display ------------------------------------------------------------------------------------

class ErrorDisplay : public WkTest {};

TEST_F(ErrorDisplay, ComposesTheTextAndNeedsRoot) {
  std::vector<std::string> shown;
  std::vector<std::string> masters;
  // Replaces the dialog with a recorder, so no window opens and the composed texts can be
  // compared.
  wk::register_error_dialog([&](tk::Widget& m, const std::string& t) {
    masters.push_back(m.path());
    shown.push_back(t);
  });
  EXPECT_THROW(wk::error("too early"), tools::AttributeError);
  wk::initialize(wk::state(), tk::root());
  wk::error(tools::ValueError("bad value"));
  wk::error(std::string("plain text"));
  wk::error();
  wk::error(std::runtime_error("foreign"));
  // The call that threw before initialize is not in the list: it failed before reaching the
  // dialog. The toolkit's own exceptions carry their type name, strings and foreign exceptions
  // only their text, and a call without arguments shows "bla".
  EXPECT_EQ(shown, (std::vector<std::string>{"ValueError: bad value", "plain text", "bla", "foreign"}));
  EXPECT_EQ(masters[0], ".");
}

// An operating-system error's text lies in its reason and file, not in its
// (empty) message: the display shows them in the form of tools::exc_info.
TEST_F(ErrorDisplay, OperatingSystemErrorsShowTheirReasonAndFile) {
  std::vector<std::string> shown;
  wk::register_error_dialog([&](tk::Widget&, const std::string& t) { shown.push_back(t); });
  wk::initialize(wk::state(), tk::root());
  tools::IOError gone(ENOENT, "No such file or directory", "/path/book.xlsx");
  tools::IOError denied(EACCES, "Permission denied", "/path/locked.xls");
  tools::IOError noFile(EINVAL, "Invalid argument");
  tools::IOError described("cannot identify image file");
  tools::MyException second("bad row");
  second.msg = "second text";
  tools::MyException bare;
  struct Case {
    // Held by reference: a copy would be cut down to the base class and lose the type name, reason
    // and file that the text is made from.
    const tools::Exception& e;
    std::string text;
  } cases[] = {
      {gone, "IOError: No such file or directory  /path/book.xlsx"},
      {denied, "IOError: Permission denied  /path/locked.xls"},
      {noFile, "IOError: Invalid argument "},
      {described, "IOError: cannot identify image file"},
      {second, "MyException: bad row second text"},
      {bare, "MyException: "},
  };
  for (const auto& c : cases) {
    // The text is checked on its own and again as the dialog receives it, so both ways must agree.
    // Empty parts keep their separators: without a file the reason ends in a blank, and an
    // exception with no text at all still shows its type and colon.
    EXPECT_EQ(wk::error_text(c.e), c.text);
    wk::error(c.e);
    EXPECT_EQ(shown.back(), c.text);
  }
  EXPECT_EQ(gone.errnum, ENOENT);
}

}  // namespace
