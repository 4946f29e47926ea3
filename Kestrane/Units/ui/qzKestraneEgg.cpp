/*
 * Plays a small meteor shooter one painted frame at a time. Start fills the sprite list and resets
 * the counters; after that each Paint either shows the countdown or runs Frame, which draws the
 * sprites and then advances them, so painting more often makes the game faster. Keys mostly set
 * flags that the next Frame reads. Ship and Message point at sprites that are also in the list, so
 * they have to be cleared whenever those sprites are freed. Two functions beside the game read and
 * write the high score in the registry.
 */
#include "Kestrane/Units/ui/qzKestraneEgg.h"

#include "platform/os/Registry.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

const QString HighScoreKey = QStringLiteral("\\Software\\Orvanta");
const QString HighScoreValue = QStringLiteral("Egg");

} // namespace

int ReadEggHighScore()
{
    TRegistry registry;
    // The test stops at a key that cannot be opened, so the value is looked up only in an open
    // key.
    if (!registry.OpenKeyReadOnly(HighScoreKey) || !registry.ValueExists(HighScoreValue))
        return 0;
    try {
        return registry.ReadInteger(HighScoreValue);
    } catch (const ERegistryException &) {
        // A value that is not a whole number counts as no high score yet.
        return 0;
    }
}

void WriteEggHighScore(int AValue)
{
    TRegistry registry;
    registry.OpenKey(HighScoreKey, true);
    registry.WriteInteger(HighScoreValue, AValue);
}

// The tables and the random source are held by reference and must outlive the game. Sprites is
// declared before them and so is built first: its constructor gets a game whose Tables() and Rnd()
// are not usable yet.
TEggGame::TEggGame(const TEggTables &ATables, TEggRandom &ARandom)
    : Sprites(this), CountdownFont(QStringLiteral("Fixedsys"), 12), GameOverFont(QStringLiteral("Fixedsys"), 18),
      FTables(ATables), FRandom(ARandom)
{
}

TEggGame::~TEggGame()
{
    Clear();
}

// Both pointers go to null with the list, since the sprites they point at are gone.
void TEggGame::Clear()
{
    Sprites.Clear();
    Ship = nullptr;
    Message = nullptr;
}

// The old sprites go first, and FieldSize is set before NewWave and NewShip because both place
// their sprites by it. The shield's pulse is not reset and carries on from the last game.
void TEggGame::Start(const QSize &AField, int AHighScore)
{
    Clear();
    FieldSize = AField;
    Score = 0;
    HighScore = AHighScore;
    Lives = 3;
    FireCooldown = 5;
    Countdown = 5;
    MaxSpeed = 5;
    RespawnCount = 0;
    Shield = false;
    LongShots = false;
    Autofire = false;
    GameOver = false;
    KeyLeft = false;
    KeyRight = false;
    KeyThrust = false;
    KeyFire = false;
    NewWave();
    NewShip();
    Message = new TSprMessage(&Sprites, QPoint(5, 5));
    Message->text = ScoreText();
    Sprites.Add(Message);
}

void TEggGame::NewWave()
{
    const int mx = Random(5) - 3;
    const int my = Random(5) - 3;
    for (int i = 0; i < WaveSize; ++i) {
        auto *meteor = new TMeteor(&Sprites, 3, 3);
        meteor->origin = QPoint(Random(FieldSize.width()), Random(FieldSize.height()));
        meteor->mx = mx;
        meteor->my = my;
        Sprites.Add(meteor);
    }
}

// Overwrites Ship without freeing it, so it is called when there is none: after Clear, or when the
// respawn count that Crash started runs out.
void TEggGame::NewShip()
{
    Ship = new TShip(&Sprites, QPoint(FieldSize.width() / 2, FieldSize.height() / 2));
    Sprites.Add(Ship);
}

int TEggGame::MeteorCount() const
{
    int meteors = 0;
    for (const TSprite *sprite = Sprites.Root; sprite; sprite = sprite->next)
        if (dynamic_cast<const TMeteor *>(sprite))
            ++meteors;
    return meteors;
}

// The shot leaves from the first point of the ship's outline with the ship's angle and momentum.
// Between a crash and the respawn there is no ship and nothing is fired.
void TEggGame::Fire()
{
    if (!Ship)
        return;
    auto *shot = new TShot(&Sprites, LongShots ? TShotType::stLongNormal : TShotType::stNormal, Ship->Outline()[0],
                           Ship->angle, Ship->mx, Ship->my);
    Sprites.Add(shot);
}

// Needs a ship. The outline is copied before the ship goes, and the modulo closes it: the four
// lines join points 0-1, 1-2, 2-3 and 3-0.
void TEggGame::Crash()
{
    const std::array<QPoint, 4> outline = Ship->Outline();
    for (size_t i = 0; i < outline.size(); ++i)
        Sprites.Add(new TDebris(&Sprites, outline[i], outline[(i + 1) % outline.size()]));
    // Taken off the list before it is deleted, so that the list does not walk into a freed sprite.
    Sprites.Remove(Ship);
    delete Ship;
    Ship = nullptr;
    RespawnCount = RespawnFrames;
    --Lives;
    // The flag is set before the callback and tested here, so losing further ships does not report
    // the end again.
    if (Lives <= 0 && !GameOver) {
        GameOver = true;
        if (OnGameOver)
            OnGameOver();
    }
}

void TEggGame::Paint(QPainter &APainter, const QRect &AClient)
{
    if (Countdown > 0)
        PaintCountdown(APainter, AClient);
    else
        Frame(APainter, AClient);
}

void TEggGame::Frame(QPainter &APainter, const QRect &AClient)
{
    APainter.fillRect(AClient, Qt::black);
    APainter.setBrush(Qt::black);
    Sprites.DrawAll(APainter);

    // Comes after the drawing, so a new wave is first seen in the next frame, already updated
    // once.
    if (MeteorCount() == 0)
        NewWave();

    // A negative total means the ship was hit. It is replaced by 0, so the crash does not lower
    // the score, and points made in the same frame are lost with it.
    int frameScore = Sprites.UpdateAll();
    if (frameScore < 0 && !Shield) {
        Crash();
        frameScore = 0;
    }
    // Crash sets the count to 50 and this line already takes one off in the same frame, so the new
    // ship comes in the 50th frame counted from the crash, that frame included.
    if (RespawnCount > 0 && --RespawnCount == 0)
        NewShip();

    if (Ship) {
        if (KeyLeft)
            Ship->angle = TEggTables::Wrap(Ship->angle + 15);
        if (KeyRight)
            Ship->angle = TEggTables::Wrap(Ship->angle - 15);
        if (KeyThrust)
            ++Ship->thrust;
        else
            Ship->thrust = std::max(0, Ship->thrust - 1);
        // A shot sets the cooldown to 2 and the line below lowers it to 1 at once; the next frame
        // brings it to 0 without firing. Holding fire therefore gives a shot every second frame.
        if ((KeyFire || Autofire) && FireCooldown == 0) {
            Fire();
            FireCooldown = 2;
        }
        FireCooldown = std::max(0, FireCooldown - 1);
    }

    Score += frameScore;
    // The red stays until Start makes a new message. The record is kept in memory here and not
    // written to the registry.
    if (Score > HighScore) {
        HighScore = Score;
        if (Message)
            Message->FColor = QColor(0xFF, 0x00, 0x00);
    }
    if (Message)
        Message->text = ScoreText();

    // Painted last, so the words lie over the sprites.
    if (GameOver) {
        APainter.setFont(GameOverFont);
        APainter.setPen(PenColor);
        APainter.drawText(QRect(QPoint(0, 0), FieldSize), Qt::AlignCenter | Qt::TextSingleLine,
                          QStringLiteral("Game Over"));
    }
}

QString TEggGame::CountdownText() const
{
    return QStringLiteral("Party like it's 1979 in %1...\r\rHigh score: %2\r\rRotate: [LEFT] + [RIGHT]\rThrust: [UP]\r"
                          "Fire: [SPACE]\r\r-CHEATS-\rUltra speed on/of: [NUM DEL]\rLonger Shot on/of: [NUM INSERT]\r"
                          "Autofire on/of: [NUM +]\rShield on/off: [NUM -]\r\rExit game: [ESC]")
        .arg(Countdown)
        .arg(HighScore);
}

void TEggGame::PaintCountdown(QPainter &APainter, const QRect &AClient)
{
    APainter.fillRect(AClient, Qt::black);
    QString lines = CountdownText();
    // The text separates its lines with carriage returns, while Qt's text drawing breaks at line
    // feeds.
    lines.replace(u'\r', u'\n');
    const QRect field(QPoint(0, 0), FieldSize);
    const QFontMetrics metrics(CountdownFont);
    QRect text = metrics.boundingRect(field, Qt::AlignCenter, lines);
    text.moveCenter(field.center());
    APainter.setFont(CountdownFont);
    APainter.setPen(PenColor);
    APainter.setBrush(Qt::black);
    APainter.drawRect(text.adjusted(-8, -8, 8, 8));
    APainter.drawText(text, Qt::AlignCenter, lines);
}

// The score is padded to 8 places and followed by a star for each life: 1250 with 3 lives gives "
// 1250 ***". Lives can drop below 0 when ships are lost after the game is over, hence the lower
// bound.
QString TEggGame::ScoreText() const
{
    return QString::asprintf("%8d ", Score) + QString(std::max(0, Lives), u'*');
}

// Space, the arrows and thrust are held states that KeyUp ends; the cheats flip at each press.
// Plus and minus count on the keypad only, while Insert and Delete work on either part of the
// keyboard.
void TEggGame::KeyDown(int AKey, bool AKeypad)
{
    switch (AKey) {
    case Qt::Key_Space:
        KeyFire = true;
        Countdown = 0;
        break;
    case Qt::Key_Left: KeyLeft = true; break;
    case Qt::Key_Right: KeyRight = true; break;
    case Qt::Key_Up: KeyThrust = true; break;
    case Qt::Key_Insert: LongShots = !LongShots; break;
    case Qt::Key_Delete: MaxSpeed = MaxSpeed == 5 ? 30 : 5; break;
    case Qt::Key_Plus:
        if (AKeypad)
            Autofire = !Autofire;
        break;
    case Qt::Key_Minus:
        if (AKeypad)
            Shield = !Shield;
        break;
    default: break;
    }
}

void TEggGame::KeyUp(int AKey)
{
    switch (AKey) {
    case Qt::Key_Space:
        KeyFire = false;
        // Lets quick taps fire faster than holding the key, as the next press need not wait for
        // the cooldown.
        FireCooldown = 0;
        break;
    case Qt::Key_Left: KeyLeft = false; break;
    case Qt::Key_Right: KeyRight = false; break;
    case Qt::Key_Up: KeyThrust = false; break;
    default: break;
    }
}

void TEggGame::CountdownTick()
{
    Countdown = std::max(0, Countdown - 1);
}

// From 0 the blue rises by 10 to 250, and the 26th step would give 260, so it is held at 255 and
// the direction turns. Going down, 5 is followed by 0 in the same way.
void TEggGame::ColorTick()
{
    ShieldBlue += ShieldStep;
    if (ShieldBlue >= 255) {
        ShieldBlue = 255;
        ShieldStep = -10;
    } else if (ShieldBlue <= 0) {
        ShieldBlue = 0;
        ShieldStep = 10;
    }
}

void TEggPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}
