#pragma once
// The menu on the player's picture, opened by a right click on the video
// surface or the Menu key. The window hands in what each entry does; the
// builder only knows the entries and their order.
#include <QMenu>
#include <functional>

inline constexpr char16_t kLevelEntryText[] = u"Level\u2026";

struct PlayerMenuEntries {
  std::function<void()> level;  // "Level…": the Level box
};

// A new menu owned by parent, with an entry for each action given.
QMenu* BuildPlayerMenu(QWidget* parent, const PlayerMenuEntries& entries);
