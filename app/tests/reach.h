// Where the controls of a running bin/glyphora are on the screen, and how a
// user brings them into view: the wheel over the area that holds a control
// until it lies whole inside every window around it and on the screen.
// The program is asked only read-only questions (winfo, cget, grid info,
// through one Tk send each) and driven with xdotool, on a Desktop of
// desktop.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop.h"

namespace app_test {

// A widget on the screen: its box, the part of the screen that the windows
// around it and the screen leave visible, and whether it lies on top of
// what shares its grid cells (a panel raised over another).
struct Spot {
  std::string path;
  Box box, visible;
  bool on_top = false;
  bool found() const { return !path.empty(); }
  // Whole inside the visible part, with a size.
  bool inside() const {
    return found() && box.w > 0 && box.h > 0 && box.x >= visible.x && box.y >= visible.y &&
           box.right() <= visible.right() && box.bottom() <= visible.bottom();
  }
  std::string text() const {
    std::ostringstream o;
    o << (path.empty() ? "(none)" : path) << " at " << box.x << "," << box.y << " " << box.w << "x" << box.h
      << ", visible " << visible.x << "," << visible.y << " " << visible.w << "x" << visible.h;
    return o.str();
  }
};

class Looker {
 public:
  Looker(const Desktop& desk, const std::filesystem::path& folder) : desk_(desk), script_(folder / "reach.tcl") {
    std::filesystem::create_directories(folder);
    write_script();
  }

  // The widget showing this text (blanks at both ends do not count), the
  // one on top where several do; of class cls where given.
  Spot widget(const std::string& text, const std::string& cls = "") const {
    return spot(ask("widget", {text, cls}));
  }
  // The input beside the caption with this text (an entry, spin box, combo
  // box, text or picture in the caption's grid row).
  Spot beside(const std::string& caption) const { return spot(ask("beside", {caption})); }
  // The widget at this path.
  Spot at(const std::string& path) const { return spot(ask("at", {path})); }
  // The innermost scrolled area (its canvas) around the widget, and its scrollbar.
  Spot area(const std::string& path) const { return spot(ask("area", {path})); }
  Spot area_scrollbar(const std::string& path) const { return spot(ask("areabar", {path})); }
  // The top of the area's view, in pixels of its content.
  int view_top(const std::string& path) const { return std::atoi(ask("viewtop", {path}).c_str()); }
  // Where the wheel goes to bring the widget into view: the middle of the
  // visible part of the nearest window around it that has one (the body
  // of the panel or pane that holds it, never a scrollbar).
  Spot wheel_place(const std::string& path) const { return spot(ask("wheelplace", {path})); }
  // Pairs of visible widgets of the main window that lie over each other
  // although they are in different grid cells: "a b" per line.
  std::vector<std::string> overlaps() const {
    std::vector<std::string> out;
    std::istringstream in(ask("overlaps", {}));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(line);
    return out;
  }
  // The windows inside the one at this path (itself included) that are
  // given less height than they ask for: "path height < asked" per line.
  std::vector<std::string> squeezed(const std::string& path) const {
    std::vector<std::string> out;
    std::istringstream in(ask("squeezed", {path}));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(line);
    return out;
  }
  // The fractions of the content a scrollbar shows (its thumb's ends).
  std::pair<double, double> thumb(const std::string& scrollbar) const {
    std::istringstream in(ask("barget", {scrollbar}));
    std::pair<double, double> f{0, 1};
    in >> f.first >> f.second;
    return f;
  }
  // The text of a widget (-text), or of an entry's content.
  std::string text_of(const std::string& path) const { return ask("textof", {path}); }
  // The content of the entries of the main window, one per line.
  std::string entry_texts() const { return ask("entries", {}); }
  // The box of an item of an open combo box's list.
  Spot list_item(const std::string& combobox, const std::string& item) const {
    return spot(ask("listitem", {combobox, item}));
  }

  // Turns the wheel over the area that holds the control until the control
  // is whole in view (at most `turns` turns); the last look at it.
  Spot wheel_into_view(const std::function<Spot()>& look, int turns = 120) const {
    Spot s = look();
    for (int i = 0; i < turns && s.found() && !s.inside(); ++i) {
      const Spot place = wheel_place(s.path);
      if (!place.found() || place.visible.w <= 0) break;
      const bool up = s.box.y < s.visible.y;
      // Far away: a few steps at once.
      const int distance = up ? s.visible.y - s.box.y : s.box.bottom() - s.visible.bottom();
      const int steps = std::clamp(distance / 15, 1, 8);
      desk_.xdo("mousemove " + std::to_string(place.visible.x + place.visible.w / 2) + " " +
                std::to_string(place.visible.y + place.visible.h / 2) + " click --repeat " + std::to_string(steps) +
                " --delay 40 " + (up ? "4" : "5"));
      s = look();
    }
    return s;
  }
  // A click of the first button in the middle of the box.
  void click(const Box& b) const {
    desk_.xdo("mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2) + " click 1");
  }

 private:
  std::string ask(const std::string& what, const std::vector<std::string>& words) const {
    std::string cmd = "wish '" + script_.string() + "' " + what;
    for (auto& w : words) cmd += " '" + w + "'";
    std::string out = desk_.run(cmd + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  static Spot spot(const std::string& answer) {
    std::istringstream in(answer);
    Spot s;
    int top = 0;
    if (!(in >> s.path >> s.box.x >> s.box.y >> s.box.w >> s.box.h >> s.visible.x >> s.visible.y >> s.visible.w >>
          s.visible.h >> top))
      return {};
    s.on_top = top != 0;
    return s;
  }

  void write_script() const {
    // Each question is one read-only script sent to the program: winfo,
    // cget, get, grid info, bbox; nothing is set there.
    std::ofstream(script_) << R"TCL(
wm withdraw .
set what [lindex $argv 0]
set words [lrange $argv 1 end]
# Words the lambdas below share, put in front of each.
set common {
  set seen {{w} {
    set l 0; set t 0; set r [winfo screenwidth .]; set b [winfo screenheight .]
    for {set p [winfo parent $w]} {$p ne {}} {set p [winfo parent $p]} {
      set px [winfo rootx $p]; set py [winfo rooty $p]
      set l [expr {max($l,$px)}]; set t [expr {max($t,$py)}]
      set r [expr {min($r,$px+[winfo width $p])}]; set b [expr {min($b,$py+[winfo height $p])}]
    }
    set top 1
    for {set a $w} {[winfo parent $a] ne {}} {set a [winfo parent $a]} {
      if {[winfo manager $a] ne "grid"} continue
      set ia [grid info $a]
      set after 0
      foreach s [winfo children [winfo parent $a]] {
        if {$s eq $a} { set after 1; continue }
        if {!$after || [winfo manager $s] ne "grid" || ![winfo ismapped $s]} continue
        set is [grid info $s]
        if {[dict get $is -row] == [dict get $ia -row] && [dict get $is -column] == [dict get $ia -column] &&
            [dict get $is -in] eq [dict get $ia -in]} { set top 0 }
      }
    }
    return [list $w [winfo rootx $w] [winfo rooty $w] [winfo width $w] [winfo height $w] \
        $l $t [expr {max(0,$r-$l)}] [expr {max(0,$b-$t)}] $top]
  }}
  set all {{} {
    set out {}
    set todo [list .]
    while {[llength $todo]} {
      set w [lindex $todo 0]; set todo [lrange $todo 1 end]
      lappend out $w
      foreach c [winfo children $w] { if {[winfo toplevel $c] eq "."} { lappend todo $c } }
    }
    return $out
  }}
}
proc ask {body args} {
  global common
  send -- tk [list apply [list args "$common\n$body"] {*}$args]
}
switch -- $what {
  widget {
    puts [ask {
      lassign $args text cls
      set best {}
      foreach w [apply $all] {
        if {$cls ne {} && [winfo class $w] ne $cls} continue
        if {[catch {$w cget -text} t] || [string trim $t] ne [string trim $text]} continue
        if {![winfo viewable $w]} continue
        set s [apply $seen $w]
        if {$best eq {} || ([lindex $s 9] && ![lindex $best 9])} { set best $s }
      }
      return $best
    } {*}$words]
  }
  beside {
    puts [ask {
      lassign $args text
      set best {}
      foreach w [apply $all] {
        if {[catch {$w cget -text} t] || [string trim $t] ne [string trim $text]} continue
        if {![winfo viewable $w] || [winfo manager $w] ne "grid"} continue
        set info [grid info $w]
        foreach s [grid slaves [dict get $info -in] -row [dict get $info -row]] {
          if {$s eq $w} continue
          set c [winfo class $s]
          set found {}
          if {$c in {TEntry Entry Text Spinbox TCombobox Canvas}} { set found $s } elseif {$c eq "TFrame"} {
            foreach k [winfo children $s] { if {[winfo class $k] eq "Canvas"} { set found $k } }
          }
          if {$found eq {}} continue
          set x [apply $seen $found]
          if {$best eq {} || ([lindex $x 9] && ![lindex $best 9])} { set best $x }
        }
      }
      return $best
    } {*}$words]
  }
  at { puts [ask { apply $seen [lindex $args 0] } {*}$words] }
  area - areabar - viewtop {
    puts [ask {
      lassign $args w what
      for {set p $w} {$p ne {}} {set p [winfo parent $p]} {
        if {[winfo class $p] ne "Canvas"} continue
        foreach k [winfo children [winfo parent $p]] {
          if {[winfo class $k] ne "TScrollbar"} continue
          if {$what eq "area"} { return [apply $seen $p] }
          if {$what eq "areabar"} { return [apply $seen $k] }
          return [expr {int([$p canvasy 0])}]
        }
      }
      return {}
    } {*}$words $what]
  }
  wheelplace {
    puts [ask {
      for {set p [lindex $args 0]} {$p ne {}} {set p [winfo parent $p]} {
        set s [apply $seen $p]
        lassign $s - x y w h
        set l [expr {max($x,[lindex $s 5])}]; set t [expr {max($y,[lindex $s 6])}]
        set r [expr {min($x+$w,[lindex $s 5]+[lindex $s 7])}]; set b [expr {min($y+$h,[lindex $s 6]+[lindex $s 8])}]
        if {$r - $l >= 10 && $b - $t >= 10} { return [list $p $x $y $w $h $l $t [expr {$r-$l}] [expr {$b-$t}] 1] }
      }
      return {}
    } {*}$words]
  }
  overlaps {
    puts [ask {
      set leaves {}
      foreach w [apply $all] {
        if {$w eq "." || ![winfo viewable $w]} continue
        set kids 0
        foreach c [winfo children $w] { if {[winfo toplevel $c] eq "." && [winfo viewable $c]} { incr kids } }
        if {$kids} continue
        set s [apply $seen $w]
        lassign $s - x y ww h vx vy vw vh
        set l [expr {max($x,$vx)}]; set t [expr {max($y,$vy)}]
        set r [expr {min($x+$ww,$vx+$vw)}]; set b [expr {min($y+$h,$vy+$vh)}]
        if {$r > $l && $b > $t} { lappend leaves [list $w $l $t $r $b] }
      }
      set out {}
      set n [llength $leaves]
      for {set i 0} {$i < $n} {incr i} {
        lassign [lindex $leaves $i] a al at ar ab
        for {set j [expr {$i+1}]} {$j < $n} {incr j} {
          lassign [lindex $leaves $j] b bl bt br bb
          if {$al >= $br || $bl >= $ar || $at >= $bb || $bt >= $ab} continue
          # Where their ancestors part: two windows whose grid cells meet
          # lie over each other by design (panels raised over others, a
          # button and its partner, a title bar under its close button).
          set pa [split [string range $a 1 end] .]; set pb [split [string range $b 1 end] .]
          set k 0
          while {[lindex $pa $k] eq [lindex $pb $k]} { incr k }
          set ca .[join [lrange $pa 0 $k] .]; set cb .[join [lrange $pb 0 $k] .]
          if {[winfo manager $ca] eq "grid" && [winfo manager $cb] eq "grid"} {
            set ia [grid info $ca]; set ib [grid info $cb]
            set ra [dict get $ia -row]; set rb [dict get $ib -row]
            set xa [dict get $ia -column]; set xb [dict get $ib -column]
            if {[dict get $ia -in] eq [dict get $ib -in] &&
                $ra < $rb + [dict get $ib -rowspan] && $rb < $ra + [dict get $ia -rowspan] &&
                $xa < $xb + [dict get $ib -columnspan] && $xb < $xa + [dict get $ia -columnspan]} continue
          }
          lappend out "$a $b"
          if {[llength $out] >= 20} { return [join $out \n] }
        }
      }
      return [join $out \n]
    }]
  }
  squeezed {
    puts [ask {
      set out {}
      set todo [list [lindex $args 0]]
      while {[llength $todo]} {
        set w [lindex $todo 0]; set todo [lrange $todo 1 end]
        if {![winfo viewable $w]} continue
        if {[winfo height $w] < [winfo reqheight $w]} { lappend out "$w [winfo height $w] < [winfo reqheight $w]" }
        foreach c [winfo children $w] { lappend todo $c }
      }
      return [join $out \n]
    } {*}$words]
  }
  barget { puts [send -- tk [list [lindex $words 0] get]] }
  textof {
    puts [ask {
      set w [lindex $args 0]
      if {[winfo class $w] in {TEntry Entry Spinbox TCombobox}} { return [$w get] }
      return [$w cget -text]
    } {*}$words]
  }
  entries {
    puts [ask {
      set out {}
      foreach w [apply $all] { if {[winfo class $w] in {TEntry Entry}} { lappend out [$w get] } }
      return [join $out \n]
    }]
  }
  listitem {
    puts [ask {
      lassign $args cb item
      set lb $cb.popdown.f.l
      if {![winfo exists $lb] || ![winfo ismapped $lb]} { return {} }
      set i [lsearch -exact [$lb get 0 end] $item]
      if {$i < 0} { return {} }
      lassign [$lb bbox $i] x y w h
      set x [expr {[winfo rootx $lb] + $x}]; set y [expr {[winfo rooty $lb] + $y}]
      return [list $lb $x $y $w $h $x $y $w $h 1]
    } {*}$words]
  }
}
exit
)TCL";
  }

  const Desktop& desk_;
  std::filesystem::path script_;
};

}  // namespace app_test
