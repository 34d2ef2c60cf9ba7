#pragma once

#include "app/SettingsStore.h"
#include "viewer/PageLayout.h"

/// How the reader shows pages, kept in the settings file between runs.
inline const QString ViewSettingsKey = QStringLiteral("Software/EPub/View");

/// The page display kept in `settingsFile`; Automatic when none is kept or the file cannot be
/// read.
PageDisplay loadPageDisplay(const QString& settingsFile = SettingsStore::defaultFileName());
/// Keeps `display` in `settingsFile`; other settings stay as they are.
void savePageDisplay(PageDisplay display,
                     const QString& settingsFile = SettingsStore::defaultFileName());
