#pragma once

#include "app/SettingsStore.h"
#include "viewer/PageLayout.h"
#include "viewer/ReadMode.h"

/// How the reader shows pages, kept in the settings file between runs.
inline const QString ViewSettingsKey = QStringLiteral("Software/EPub/View");

/// The page display kept in `settingsFile`; Automatic when none is kept or the file cannot be
/// read.
PageDisplay loadPageDisplay(const QString& settingsFile = SettingsStore::defaultFileName());
/// Keeps `display` in `settingsFile`; other settings stay as they are.
void savePageDisplay(PageDisplay display,
                     const QString& settingsFile = SettingsStore::defaultFileName());
/// The read mode kept in `settingsFile`; FollowDesktop when none is kept (a file written before
/// there were read modes) or the file cannot be read.
ReadMode loadReadMode(const QString& settingsFile = SettingsStore::defaultFileName());
/// Keeps `mode` in `settingsFile`; other settings stay as they are.
void saveReadMode(ReadMode mode, const QString& settingsFile = SettingsStore::defaultFileName());
