#pragma once

// The main menu's own actions under 자료정리 → 정리,백업, Help and 종료: the
// reindex, the backups and restores, help, the home page, the upgrade page,
// the base-data downloads and the toolbar switch. The copies and the
// download's files are plain functions (datastore/backup.h, packages.h);
// these ask the questions, close the screens and bring the shared windows
// back.

#include "datastore/backup.h"
#include "shell/packages.h"

namespace shell {

// "색인작성": the login form's update-notice state kept in menua, every screen
// closed (nothing more when one refuses), then the set-up run in mode 0,
// which brings back the pop-up, the contacts window and the login form.
void menu_reindex();

// "백업저장" → "모든자료", "기초자료", "일지자료": asked first (Cancel
// preselected), every screen and table closed, the copies made, the result
// said for 3 seconds; then the pop-up, the contacts window and a new login
// form carrying the update-notice state, not shown: the login in force and
// its main menu stay.
void menu_backup(datastore::BackupKind kind);

// "복구재생" → the same kinds: a missing backup refused before anything is
// closed; warned (Cancel preselected), every screen closed, the copies made
// and the safety copies refreshed from them, the result said; then the
// set-up run in mode 1, also when a copy failed, so that no restored table
// keeps an old index.
void menu_restore(datastore::BackupKind kind);

// At the start, before anything is opened: a restore that a crash cut
// short is done again from its journal, or dropped when it had replaced
// nothing yet, and the user told which. True when it was done again: the
// set-up run in mode 1 follows, as after every restore.
bool finish_cut_restore();

// "Help": the help file; without it the offer of the start-up, and on OK the
// help package fetched and unpacked into help\, then the help file opened.
void menu_help();
// The same offer and download, as the start-up makes it. True when the help
// file is there afterwards.
bool download_help();

// "HomePage": the maker's web site in the browser, as the toolbar's label.
void menu_home_page();
// "Upgrade" → "Morva95": the pre-login bar, the upgrade page, and the run
// ended without the safety copies.
void menu_upgrade();

// "Upgrade" → "Recipe", "Nutrition", "PostDDD": the kind's staging files of
// temp\ deleted, the base-data package fetched while the main window is
// minimised, its files unpacked into temp\; then the registered screens
// closed and the base-data exchange opened with the kind's menu code. The
// user restoring the main window first cancels the download and opens the
// exchange at once, with nothing unpacked.
void menu_download(BaseDataKind kind);

// "도구모음": with a completed login, the toolbar shown when hidden and
// hidden when shown.
void menu_toggle_toolbar();

}  // namespace shell
