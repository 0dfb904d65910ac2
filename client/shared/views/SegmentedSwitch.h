#pragma once

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QVariantAnimation;

// A row of parts of which exactly one is selected: a white highlight slides under the chosen part on a light grey
// track; the selected part's text is blue, the others' grey. Used for the mode switches of the sign-in pages and the
// period, view and unit selectors of the analysis pages.
class SegmentedSwitch : public QWidget
{
    Q_OBJECT

public:
    enum class Look {
        Bold, // selected text bold, flat highlight
        Raised, // selected text semi-bold, the highlight carries a faint shadow
    };

    explicit SegmentedSwitch(const QStringList &labels, QWidget *parent = nullptr);

    int count() const { return int(m_parts.size()); }
    // The clickable part; pages give parts their object names.
    QPushButton *part(int index) const { return m_parts.value(index); }

    int currentIndex() const { return m_current; }
    // Selects a part and slides the highlight to it; emits currentChanged when the index changes.
    void setCurrentIndex(int index);

    // An inert switch ignores clicks but keeps its look, for a page that is busy. A disabled one ignores them too.
    void setInert(bool inert) { m_inert = inert; }
    bool isInert() const { return m_inert; }

    void setAnimationDuration(int milliseconds);
    int animationDuration() const;
    // The slide of the highlight; tests drive it by its current time.
    QVariantAnimation *animation() const { return m_animation; }

    void setLook(Look look);
    Look look() const { return m_look; }

    // Where the highlight is painted now: the selected part's rectangle once the slide has ended.
    QRectF highlightRect() const;

Q_SIGNALS:
    void currentChanged(int index);
    // Every accepted click on a part, also on the selected one (some selectors reload on it).
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _onPartClicked(int index);
    void _restyle();

    QList<QPushButton *> m_parts;
    int m_current = 0;
    // The highlight's place counted in parts: 0 under the first, 1 under the second, fractions while sliding.
    qreal m_position = 0;
    bool m_inert = false;
    Look m_look = Look::Bold;
    QVariantAnimation *m_animation;
};
