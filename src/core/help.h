#pragma once

// The help file and the one opener every screen reaches it through.
//
// The help file is help\morva95.hlp of the program folder, data outside the
// programs (the maintenance menu downloads it). It is shown by the desktop's
// viewer for it, at a topic: the topic number goes as the fragment of the
// file's address ("...morva95.hlp#2110"), which a help file made of
// anchored pages honours; topic 0 is the file itself, its contents.
//
// A form names its topic with the property "help_topic" (an int) on its
// window; F1 anywhere in the form opens that topic, and a help button opens
// the topic it is given.

#include <filesystem>
#include <functional>

class QWidget;

namespace core {

// The host path of the help file, present or not.
std::filesystem::path help_file();

// Shows the help file at `topic` when it is there; false (and nothing
// asked) when it is not, or when no viewer took it.
bool show_help(int topic);

// Opens the help file at `topic`. Without one: the offer of the start-up
// (core::windows().offer_help_download, which asks and downloads), and
// after a download the file at the topic. Whether the help was shown.
bool open_help(int topic);

// The help topic of the form `w` lies in (the nearest "help_topic" up from
// it); -1 when none names one.
int help_topic_of(const QWidget* w);

// F1 opens the help topic of the form that has the focus, for the whole
// run; a form without a topic gets the key as before. Installed once.
void install_help_key();

// How the help file is shown at a topic; whether it was. The desktop's
// viewer unless a test installed another. Returns the one installed before
// (empty for the desktop's).
using HelpViewer = std::function<bool(const std::filesystem::path& file, int topic)>;
HelpViewer set_help_viewer(HelpViewer viewer);

}  // namespace core
