// The whole Tk layer: interpreter, callbacks, widgets, images, fonts, dialogs.
#pragma once

#include "tk/core.h"
#include "tk/focusin.h"
#include "tk/keyrelease.h"
#include "tk/media.h"
#include "tk/wakeup.h"
#include "tk/widget.h"
