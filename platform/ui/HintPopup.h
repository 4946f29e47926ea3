#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;

// A hint: a small borderless tool window that shows one line of text with its top-left
// corner at a point of the screen, without taking the activation. The caller decides when
// to show, move and hide it (the tile menu's own hint timing).
class THintPopup : public QWidget
{
public:
    explicit THintPopup(QWidget *AParent = nullptr);
    ~THintPopup() override;

    // Shows AText with the popup's top-left corner at AScreenPoint (again: text and place
    // are replaced).
    void ShowHint(const QString &AText, const QPoint &AScreenPoint);
    void HideHint();
    bool Showing() const { return isVisible(); }
    QString Text() const;

private:
    QLabel *m_label;
};
