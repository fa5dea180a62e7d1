/*
 * Builds a menu from the callbacks it is given, skipping empty ones.
 */
#include "app/player_menu.h"

#include <QAction>

QMenu* BuildPlayerMenu(QWidget* parent, const PlayerMenuEntries& entries) {
  auto* menu = new QMenu(parent);
  if (entries.level) {
    QAction* level = menu->addAction(QString::fromUtf16(kLevelEntryText));
    // With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(level, &QAction::triggered, menu, entries.level);
  }
  return menu;
}
