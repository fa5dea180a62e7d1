/*
 * Sets up three empty panels, each with its template id as object name and one flat background
 * colour.
 */
#include "chrome/panels.h"

namespace {

void PreparePanel(QWidget& panel, int templateId, const char* color) {
  panel.setObjectName(QString::number(templateId));
  // A child widget fills itself with its Window colour only when this is on; the palette alone
  // would not do it.
  panel.setAutoFillBackground(true);
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Window, QColor(color));
  panel.setPalette(palette);
}

}  // namespace

CCaptionDlg::CCaptionDlg(QWidget* parent) : QWidget(parent) {
  PreparePanel(*this, kTemplateId, "#1e2227");
}

CBOTTOMDLG::CBOTTOMDLG(QWidget* parent) : QWidget(parent) {
  PreparePanel(*this, kTemplateId, "#1e2227");
}

CFloatDlg::CFloatDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  PreparePanel(*this, kTemplateId, "#2a2f36");
}
