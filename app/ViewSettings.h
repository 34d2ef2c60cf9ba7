#pragma once

#include "app/SettingsStore.h"
#include "viewer/PageLayout.h"
#include "viewer/ReadMode.h"
#include "viewer/TextSettings.h"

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
/// The text settings kept in `settingsFile` (the book's language is not kept); each one that is
/// not kept (a file written before there were text settings) or not understood is its default.
TextSettings loadTextSettings(const QString& settingsFile = SettingsStore::defaultFileName());
/// Keeps `text` in `settingsFile`; other settings stay as they are.
void saveTextSettings(const TextSettings& text,
                      const QString& settingsFile = SettingsStore::defaultFileName());
/// The zoom kept in `settingsFile`, limited to the zoom's range; 1 when none is kept.
float loadZoom(const QString& settingsFile = SettingsStore::defaultFileName());
/// Keeps `zoom` in `settingsFile`; other settings stay as they are.
void saveZoom(float zoom, const QString& settingsFile = SettingsStore::defaultFileName());
