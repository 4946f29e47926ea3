#pragma once

// The backdrop's hidden game: a meteor shooter on a black field. This is its state and its
// rules, without widgets: the backdrop paints a frame through Paint every 50 ms, counts down
// through CountdownTick every second, pulses the shield through ColorTick every 25 ms and
// passes the keys on. Main thread only.

#include "Kestrane/Units/ui/qzKestraneEggSprites.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

// The high score in the registry: "Software\Orvanta", integer value "Egg". A missing value or
// one that is not a whole number reads as 0. Writing raises ERegistryException when the
// registry refuses it.
int ReadEggHighScore();
void WriteEggHighScore(int AValue);

class TEggGame
{
public:
    static constexpr int WaveSize = 7;
    static constexpr int CrashScore = -9999;
    static constexpr int RespawnFrames = 50;

    TEggGame(const TEggTables &ATables, TEggRandom &ARandom);
    ~TEggGame();
    TEggGame(const TEggGame &) = delete;
    TEggGame &operator=(const TEggGame &) = delete;

    // A new game on a field of AField: seven meteors, the ship in the middle, the score text at
    // (5, 5); score 0, 3 lives, fire cooldown 5, countdown 5, maximum speed 5, every cheat,
    // game over and held key off, respawn count 0, the high score AHighScore.
    void Start(const QSize &AField, int AHighScore);
    // Frees every sprite.
    void Clear();

    // What the field shows: while the countdown runs, the countdown text; else a frame.
    void Paint(QPainter &APainter, const QRect &AClient);
    // One frame: AClient cleared, the sprites drawn, then the game's rules (a new wave, the
    // updates, the ship's crash and respawn, the controls, the score, "Game Over").
    void Frame(QPainter &APainter, const QRect &AClient);
    // The countdown screen: the lines of CountdownText centred in a frame 8 pixels out.
    void PaintCountdown(QPainter &APainter, const QRect &AClient);

    // A key down or up; Escape is the caller's. Space fires and ends the countdown; Left, Up
    // and Right steer; Insert switches long shots, Delete the maximum speed (5 or 30), keypad +
    // autofire and keypad - the shield. Key up: Space stops firing and clears the cooldown;
    // Left, Up and Right are released.
    void KeyDown(int AKey, bool AKeypad);
    void KeyUp(int AKey);
    // One second of the countdown less (not below 0).
    void CountdownTick();
    // One step of the shield's pulse: its blue goes by 10 between yellow and white.
    void ColorTick();

    // Seven meteors of size 3 at random places sharing one random momentum.
    void NewWave();
    // Fires a shot from the ship, long when long shots are on.
    void Fire();

    QString CountdownText() const;
    QString ScoreText() const;

    const TEggTables &Tables() const { return FTables; }
    TEggRandom &Rnd() { return FRandom; }
    int Random(int n) { return FRandom.Random(n); }

    // Called once when the last life is lost.
    std::function<void()> OnGameOver;

    TSpriteList Sprites;
    TShip *Ship = nullptr;
    TSprMessage *Message = nullptr;
    QSize FieldSize;
    int Score = 0;
    int HighScore = 0;
    int Lives = 3;
    int FireCooldown = 5;
    int Countdown = 5;
    int MaxSpeed = 5;
    int RespawnCount = 0;
    bool Shield = false;
    bool LongShots = false;
    bool Autofire = false;
    bool GameOver = false;
    bool KeyLeft = false;
    bool KeyRight = false;
    bool KeyThrust = false;
    bool KeyFire = false;
    // The shield's pulse: its blue component and the way it goes.
    int ShieldBlue = 0;
    int ShieldStep = 10;
    QColor ShieldColor() const { return QColor(0xFF, 0xFF, ShieldBlue); }

    QColor PenColor{0x00, 0xFF, 0x00};
    QFont CountdownFont;
    QFont GameOverFont;

private:
    // The ship breaks into four lines and goes; a new one comes after the respawn count.
    void Crash();
    void NewShip();
    int MeteorCount() const;

    const TEggTables &FTables;
    TEggRandom &FRandom;
};

// The game's canvas: paints through OnPaint.
class TEggPaintBox : public QWidget
{
public:
    explicit TEggPaintBox(QWidget *AParent) : QWidget(AParent) {}
    std::function<void(QPainter &)> OnPaint;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
};
