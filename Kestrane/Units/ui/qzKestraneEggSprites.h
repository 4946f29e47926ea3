#pragma once

// The sprites of the backdrop's little space game: meteors, shots, the ship, the debris of a
// crashed ship and the score text, kept in a singly linked list. Colours are the original's
// ($BBGGRR written as QColor(R, G, B)). Main thread only.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

class QPainter;
class TEggGame;

// Random numbers with the run-time library's contract: Random(n) gives 0 <= r < n (0 when n
// is 0 or less). A linear congruential generator (seed * 134775813 + 1), so that one seed
// always gives the same game. Virtual, so that a test can script the numbers.
class TEggRandom
{
public:
    explicit TEggRandom(uint32_t ASeed = 0) : FSeed(ASeed) {}
    virtual ~TEggRandom() = default;
    virtual int Random(int n);
    void SetSeed(uint32_t ASeed) { FSeed = ASeed; }

private:
    uint32_t FSeed;
};

// Sine and cosine for whole degrees 0 to 360. A direction of AAngle degrees is
// (Sin[AAngle], Cos[AAngle]): 0 points down, 90 right, 180 up, 270 left.
struct TEggTables
{
    TEggTables();
    std::array<double, 361> Sin{};
    std::array<double, 361> Cos{};
    // The table index of any whole angle: its value in 0..359.
    static int Wrap(int AAngle) { return ((AAngle % 360) + 360) % 360; }
};

class TSpriteList;

// A sprite: a position on the field, a momentum in pixels per frame and a pen colour.
class TSprite
{
public:
    explicit TSprite(TSpriteList *AOwner);
    virtual ~TSprite() = default;
    TSprite(const TSprite &) = delete;
    TSprite &operator=(const TSprite &) = delete;

    // One frame: the sprite's own rules. The answer counts toward the frame's score (a crash
    // of the ship answers -9999). The default moves.
    virtual int Update();
    // Draws with the painter's pen, which the list set to FColor.
    virtual void Draw(QPainter &APainter) = 0;
    // Adds the momentum, rounded to whole pixels, to the origin and wraps each coordinate as
    // (coordinate + field) mod field.
    void Move();

    TSpriteList *owner;
    TSprite *next = nullptr;
    QPoint origin;
    QRect boundingRect;
    double mx = 0;
    double my = 0;
    QSize screenSize;
    bool condemned = false;
    QColor FColor{0x00, 0x80, 0x00};
};

// The sprites of a game, newest first.
class TSpriteList
{
public:
    explicit TSpriteList(TEggGame *AGame) : Game(AGame) {}
    ~TSpriteList() { Clear(); }
    TSpriteList(const TSpriteList &) = delete;
    TSpriteList &operator=(const TSpriteList &) = delete;

    // Takes ASprite and puts it first.
    void Add(TSprite *ASprite);
    // Takes ASprite out of the list (without freeing it).
    void Remove(TSprite *ASprite);
    // Frees every sprite.
    void Clear();
    // Draws every sprite, setting the pen to its colour first.
    void DrawAll(QPainter &APainter);
    // Updates every sprite that was in the list when the pass began, then frees the condemned
    // ones; the sum of the answers.
    int UpdateAll();

    TSprite *Root = nullptr;
    int count = 0;
    TEggGame *Game;
};

// A rock: eight jittered vertices that turn as it drifts. A hit makes it smaller and splits it.
class TMeteor : public TSprite
{
public:
    // A meteor of ASize (1 to 3) that splits into ASpawnCount + 1 smaller ones when hit.
    TMeteor(TSpriteList *AOwner, int ASize, int ASpawnCount);
    int Update() override;
    // Draws the outline and takes its bounding rectangle from the drawn vertices.
    void Draw(QPainter &APainter) override;
    // The size falls by one; a meteor still above 0 leaves spawnCount + 1 meteors of the new
    // size at its origin, each with the new size as its spawn count and a random momentum
    // (Random(10) - 5 per axis). The meteor is condemned. Answers the new size.
    int Hit();

    int size;
    int spawnCount;
    int angle = 0;
    int angularMomentum;
    // Each vertex's angle (degrees) and distance from the origin.
    std::array<int, 8> vertexAngle{};
    std::array<int, 8> vertexRadius{};
};

enum class TShotType { stNormal, stLongNormal, stLeft, stLongLeft, stRight, stLongRight };

// A shot: flies for timeToDie frames and hits the first meteor it is inside of.
class TShot : public TSprite
{
public:
    // A shot of AType from AOrigin in the direction AAngle, on top of the momentum (AMx, AMy) of
    // the ship: 10 pixels a frame for the normal types, 15 for the left, 5 for the right; it
    // lives 50 frames, 100 for the long types.
    TShot(TSpriteList *AOwner, TShotType AType, const QPoint &AOrigin, int AAngle, double AMx, double AMy);
    // Moves; the first meteor (not yet condemned) whose bounding rectangle holds the position
    // is hit and the shot condemned, scoring 500, 50 or 5 for a new meteor size of 0, 1 or 2;
    // else one frame of life less, condemned at 0.
    int Update() override;
    void Draw(QPainter &APainter) override;

    static int Speed(TShotType AType);
    static int Life(TShotType AType);

    int timeToDie;
    TShotType shotType;
};

// The ship: a dart of radius 10 that turns, thrusts and may carry a shield.
class TShip : public TSprite
{
public:
    static constexpr int Radius = 10;
    TShip(TSpriteList *AOwner, const QPoint &AOrigin);
    // The momentum grows by the direction times the thrust, capped at the game's maximum speed
    // (the thrust then falls to 0); moves. Touching a meteor answers -9999, or with the shield
    // hits the meteor without score.
    int Update() override;
    void Draw(QPainter &APainter) override;
    // The outline: the nose at the angle, the points at +130 and +230 degrees and the notch at
    // +180 degrees a quarter radius out.
    std::array<QPoint, 4> Outline() const;

    int angle = 180;
    int thrust = 0;
};

// A line of a crashed ship, drifting for 20 to 24 frames in a random light colour; it does not
// wrap.
class TDebris : public TSprite
{
public:
    TDebris(TSpriteList *AOwner, const QPoint &AFrom, const QPoint &ATo);
    int Update() override;
    void Draw(QPainter &APainter) override;

    QPoint from;
    QPoint to;
    int timeToDie;
};

// The score text, stroked in line segments: digits and "*" in cells 6 pixels wide and 10 high,
// 9 pixels apart; any other character only advances.
class TSprMessage : public TSprite
{
public:
    TSprMessage(TSpriteList *AOwner, const QPoint &AOrigin);
    int Update() override { return 0; }
    void Draw(QPainter &APainter) override;
    // Strokes AText from ATopLeft.
    static void Stroke(QPainter &APainter, const QPoint &ATopLeft, const QString &AText);

    QString text;
};
