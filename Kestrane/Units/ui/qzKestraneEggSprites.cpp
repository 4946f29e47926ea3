/*
 * Moves, collides and draws the sprites of a small space game on a field whose edges wrap. In a
 * frame TSpriteList::UpdateAll lets each sprite act, and shots and the ship walk the same list
 * through owner to find the meteors they touch. A finished sprite only sets condemned; the list
 * frees it after the walk, so pointers in use stay valid. Drawing is part of the game state: a
 * meteor's boundingRect is set in its Draw, so hit tests see the last drawn outline, and a meteor
 * not yet drawn cannot be hit.
 */
#include "Kestrane/Units/ui/qzKestraneEggSprites.h"

#include "Kestrane/Units/ui/qzKestraneEgg.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <numbers>

namespace {

// Whole pixels as the run-time library rounds: halves to the even neighbour.
int RoundPixels(double AValue)
{
    return static_cast<int>(std::nearbyint(AValue));
}

QPoint Along(const TEggTables &ATables, const QPoint &AFrom, int AAngle, double ADistance)
{
    // Callers pass sums outside the tables, such as 180 + 230 = 410, which becomes 50 here.
    const int a = TEggTables::Wrap(AAngle);
    return AFrom + QPoint(RoundPixels(ATables.Sin[a] * ADistance), RoundPixels(ATables.Cos[a] * ADistance));
}

} // namespace

int TEggRandom::Random(int n)
{
    FSeed = FSeed * 134775813u + 1u;
    if (n <= 0)
        return 0;
    // Scales the 32-bit seed to the range by keeping the upper half of the 64-bit product: a seed
    // of 0x80000000 with n = 10 gives 5. The result stays below n because the seed is below 2^32.
    return static_cast<int>((static_cast<uint64_t>(FSeed) * static_cast<uint64_t>(n)) >> 32);
}

TEggTables::TEggTables()
{
    for (int degree = 0; degree <= 360; ++degree) {
        const double radians = degree * std::numbers::pi / 180.0;
        Sin[degree] = std::sin(radians);
        Cos[degree] = std::cos(radians);
    }
}

// ---------------------------------------------------------------------------------------------

TSprite::TSprite(TSpriteList *AOwner) : owner(AOwner), screenSize(AOwner->Game->FieldSize) {}

int TSprite::Update()
{
    Move();
    return 0;
}

void TSprite::Move()
{
    // The rounded-off part is not carried over: a momentum of 0.4 never moves the sprite, 0.6
    // moves it a whole pixel each frame.
    origin += QPoint(RoundPixels(mx), RoundPixels(my));
    // The field is added first because % keeps the sign of its left side: on a width of 320, -3
    // becomes 317 and 322 becomes 2. A size of 0 skips the wrap and with it a division by zero.
    if (screenSize.width() > 0)
        origin.setX((origin.x() + screenSize.width()) % screenSize.width());
    if (screenSize.height() > 0)
        origin.setY((origin.y() + screenSize.height()) % screenSize.height());
}

void TSpriteList::Add(TSprite *ASprite)
{
    // The list owns the sprite from here on. ASprite must not be in a list already, as its next
    // pointer is overwritten.
    ASprite->next = Root;
    Root = ASprite;
    ++count;
}

void TSpriteList::Remove(TSprite *ASprite)
{
    for (TSprite **link = &Root; *link; link = &(*link)->next) {
        if (*link == ASprite) {
            *link = ASprite->next;
            ASprite->next = nullptr;
            --count;
            return;
        }
    }
}

void TSpriteList::Clear()
{
    while (Root) {
        TSprite *sprite = Root;
        Root = sprite->next;
        delete sprite;
    }
    count = 0;
}

void TSpriteList::DrawAll(QPainter &APainter)
{
    for (TSprite *sprite = Root; sprite; sprite = sprite->next) {
        APainter.setPen(sprite->FColor);
        sprite->Draw(APainter);
    }
}

int TSpriteList::UpdateAll()
{
    int sum = 0;
    // Sprites made during the pass are put first, before the ones still to come: they wait
    // for the next frame.
    for (TSprite *sprite = Root; sprite; sprite = sprite->next)
        sum += sprite->Update();
    // Freeing waits until the updates are done, because a shot or the ship may condemn a meteor
    // anywhere in the list. After a removal link already leads to the following sprite.
    for (TSprite **link = &Root; *link;) {
        TSprite *sprite = *link;
        if (sprite->condemned) {
            *link = sprite->next;
            --count;
            delete sprite;
        } else {
            link = &sprite->next;
        }
    }
    return sum;
}

// ---------------------------------------------------------------------------------------------

TMeteor::TMeteor(TSpriteList *AOwner, int ASize, int ASpawnCount)
    : TSprite(AOwner), size(ASize), spawnCount(ASpawnCount)
{
    TEggGame &game = *owner->Game;
    angularMomentum = game.Random(7) - 4;
    for (int i = 0; i < 8; ++i) {
        // The jitter is -10 to 9 degrees, so neighbouring vertices stay at least 26 degrees apart
        // and keep their order round the outline.
        vertexAngle[i] = i * 45 + game.Random(20) - 10;
        // The dividend is 25 to 34: size 3 keeps that, size 2 gives 12 to 17, size 1 gives 8 to
        // 11. A size of 4 would divide by zero.
        vertexRadius[i] = (30 + game.Random(10) - 5) / (4 - size);
    }
}

int TMeteor::Update()
{
    angle = TEggTables::Wrap(angle + angularMomentum);
    Move();
    return 0;
}

void TMeteor::Draw(QPainter &APainter)
{
    const TEggTables &tables = owner->Game->Tables();
    QPolygon outline;
    for (int i = 0; i < 8; ++i)
        outline << Along(tables, origin, angle + vertexAngle[i], vertexRadius[i]);
    boundingRect = outline.boundingRect();
    APainter.drawPolygon(outline);
}

int TMeteor::Hit()
{
    // The size falls before the parts are made, so they take the new one. A size 3 meteor with a
    // spawn count of 3 leaves four of size 2, each of those three of size 1, and these leave
    // nothing. Add puts the parts first, so a caller walking the list does not meet them.
    --size;
    if (size > 0) {
        TEggGame &game = *owner->Game;
        for (int i = 0; i < spawnCount + 1; ++i) {
            auto *part = new TMeteor(owner, size, size);
            part->origin = origin;
            part->mx = game.Random(10) - 5;
            part->my = game.Random(10) - 5;
            owner->Add(part);
        }
    }
    condemned = true;
    return size;
}

// ---------------------------------------------------------------------------------------------

int TShot::Speed(TShotType AType)
{
    switch (AType) {
    case TShotType::stLeft:
    case TShotType::stLongLeft: return 15;
    case TShotType::stRight:
    case TShotType::stLongRight: return 5;
    case TShotType::stNormal:
    case TShotType::stLongNormal: break;
    }
    return 10;
}

int TShot::Life(TShotType AType)
{
    switch (AType) {
    case TShotType::stLongNormal:
    case TShotType::stLongLeft:
    case TShotType::stLongRight: return 100;
    case TShotType::stNormal:
    case TShotType::stLeft:
    case TShotType::stRight: break;
    }
    return 50;
}

TShot::TShot(TSpriteList *AOwner, TShotType AType, const QPoint &AOrigin, int AAngle, double AMx, double AMy)
    : TSprite(AOwner), timeToDie(Life(AType)), shotType(AType)
{
    const TEggTables &tables = owner->Game->Tables();
    const int a = TEggTables::Wrap(AAngle);
    origin = AOrigin;
    mx = AMx + tables.Sin[a] * Speed(AType);
    my = AMy + tables.Cos[a] * Speed(AType);
    FColor = owner->Game->LongShots ? QColor(0xFF, 0xFF, 0x00) : QColor(Qt::white);
    boundingRect = QRect(origin, QSize(1, 1));
}

int TShot::Update()
{
    Move();
    boundingRect = QRect(origin, QSize(1, 1));
    for (TSprite *sprite = owner->Root; sprite; sprite = sprite->next) {
        auto *meteor = dynamic_cast<TMeteor *>(sprite);
        // Skipping condemned meteors keeps two shots in one frame from both scoring on the same
        // meteor.
        if (meteor && !meteor->condemned && meteor->boundingRect.contains(origin)) {
            condemned = true;
            switch (meteor->Hit()) {
            case 0: return 500;
            case 1: return 50;
            case 2: return 5;
            default: return 0;
            }
        }
    }
    // A normal shot starts at 50, so it is condemned in its 50th update and freed at the end of
    // that pass.
    if (--timeToDie <= 0)
        condemned = true;
    return 0;
}

void TShot::Draw(QPainter &APainter)
{
    APainter.drawLine(origin, origin + QPoint(1, 0));
}

// ---------------------------------------------------------------------------------------------

TShip::TShip(TSpriteList *AOwner, const QPoint &AOrigin) : TSprite(AOwner)
{
    origin = AOrigin;
    FColor = QColor(0x00, 0xFF, 0xFF);
    boundingRect = QRect(origin - QPoint(Radius, Radius), QSize(2 * Radius + 1, 2 * Radius + 1));
}

std::array<QPoint, 4> TShip::Outline() const
{
    const TEggTables &tables = owner->Game->Tables();
    // The order makes the dart: nose, wing, notch, other wing. At the starting angle of 180 the
    // offsets are (0, -10), (-8, 6), (0, 2) and (8, 6); the notch's 2.5 pixels round to 2.
    return {Along(tables, origin, angle, Radius), Along(tables, origin, angle + 130, Radius),
            Along(tables, origin, angle + 180, Radius / 4.0), Along(tables, origin, angle + 230, Radius)};
}

int TShip::Update()
{
    TEggGame &game = *owner->Game;
    const int a = TEggTables::Wrap(angle);
    mx += game.Tables().Sin[a] * thrust;
    my += game.Tables().Cos[a] * thrust;
    const double speed = std::hypot(mx, my);
    // Both parts shrink by the same factor, which keeps the direction: with a maximum of 5, (6, 8)
    // at speed 10 becomes (3, 4).
    if (speed > game.MaxSpeed) {
        mx = mx * game.MaxSpeed / speed;
        my = my * game.MaxSpeed / speed;
        thrust = 0;
    }
    Move();
    boundingRect = QRect(origin - QPoint(Radius, Radius), QSize(2 * Radius + 1, 2 * Radius + 1));
    for (TSprite *sprite = owner->Root; sprite; sprite = sprite->next) {
        auto *meteor = dynamic_cast<TMeteor *>(sprite);
        if (meteor && !meteor->condemned && meteor->boundingRect.intersects(boundingRect)) {
            // Without a shield the first touch ends the update and leaves the meteor whole; with
            // it the loop goes on, so several meteors can be hit in one frame.
            if (!game.Shield)
                return TEggGame::CrashScore;
            meteor->Hit();
        }
    }
    return 0;
}

void TShip::Draw(QPainter &APainter)
{
    if (owner->Game->Shield) {
        const QPen pen = APainter.pen();
        APainter.setPen(owner->Game->ShieldColor());
        APainter.drawEllipse(origin, 15, 15);
        APainter.setPen(pen);
    }
    const std::array<QPoint, 4> points = Outline();
    APainter.drawPolygon(points.data(), static_cast<int>(points.size()));
}

// ---------------------------------------------------------------------------------------------

TDebris::TDebris(TSpriteList *AOwner, const QPoint &AFrom, const QPoint &ATo) : TSprite(AOwner), from(AFrom), to(ATo)
{
    TEggGame &game = *owner->Game;
    origin = AFrom;
    mx = game.Random(10) - 5;
    my = game.Random(10) - 5;
    timeToDie = 20 + game.Random(5);
}

int TDebris::Update()
{
    // Both ends take the same step, which keeps the line's length and slope; Move would shift the
    // origin alone.
    const QPoint step(RoundPixels(mx), RoundPixels(my));
    from += step;
    to += step;
    origin = from;
    if (--timeToDie <= 0)
        condemned = true;
    return 0;
}

void TDebris::Draw(QPainter &APainter)
{
    TEggGame &game = *owner->Game;
    // Each part is 100 to 254. The numbers come from the game's generator, so every draw also
    // shifts what later Random calls give.
    FColor = QColor(100 + game.Random(155), 100 + game.Random(155), 100 + game.Random(155));
    APainter.setPen(FColor);
    APainter.drawLine(from, to);
}

// ---------------------------------------------------------------------------------------------

TSprMessage::TSprMessage(TSpriteList *AOwner, const QPoint &AOrigin) : TSprite(AOwner)
{
    origin = AOrigin;
}

void TSprMessage::Draw(QPainter &APainter)
{
    Stroke(APainter, origin, text);
}

void TSprMessage::Stroke(QPainter &APainter, const QPoint &ATopLeft, const QString &AText)
{
    // The seven strokes of a digit: top, upper left, upper right, middle, lower left, lower
    // right, bottom.
    enum : uint8_t { T = 1, UL = 2, UR = 4, M = 8, LL = 16, LR = 32, B = 64 };
    // Indexed by the digit's value, one bit for each stroke: 7 is T | UR | LR = 1 + 4 + 32 = 37.
    static constexpr uint8_t Digits[10] = {
        T | UL | UR | LL | LR | B, // 0
        0,                         // 1: the centre stroke
        T | UR | M | LL | B,       // 2
        T | UR | M | LR | B,       // 3
        UL | UR | M | LR,          // 4
        T | UL | M | LR | B,       // 5
        T | UL | M | LL | LR | B,  // 6
        T | UR | LR,               // 7
        T | UL | UR | M | LL | LR | B, // 8
        T | UL | UR | M | LR | B,  // 9
    };
    QPoint at = ATopLeft;
    for (const QChar c : AText) {
        const auto line = [&](int x1, int y1, int x2, int y2) { APainter.drawLine(at + QPoint(x1, y1), at + QPoint(x2, y2)); };
        if (c == u'1') {
            line(3, 0, 3, 10);
        } else if (c >= u'0' && c <= u'9') {
            const uint8_t strokes = Digits[c.unicode() - u'0'];
            if (strokes & T)
                line(0, 0, 6, 0);
            if (strokes & UL)
                line(0, 0, 0, 5);
            if (strokes & UR)
                line(6, 0, 6, 5);
            if (strokes & M)
                line(0, 5, 6, 5);
            if (strokes & LL)
                line(0, 5, 0, 10);
            if (strokes & LR)
                line(6, 5, 6, 10);
            if (strokes & B)
                line(0, 10, 6, 10);
        } else if (c == u'*') {
            line(3, 0, 6, 10);
            line(6, 10, 3, 8);
            line(3, 8, 0, 10);
            line(0, 10, 3, 0);
        }
        at.rx() += 9;
    }
}
