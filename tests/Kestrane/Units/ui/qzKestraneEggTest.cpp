/*
 * Tests a small meteor shooting game frame by frame without a window. Random numbers come from a
 * fixed seed or a script, and painting goes to an image, so a run can be repeated exactly. Start
 * sets up a game, and each Paint after the countdown moves it on by one frame. Most game tests
 * first arrange the meteors with KeepMeteors or MoveMeteorsAway, then call RunFrames or update the
 * sprites directly, and find the results by type with SpritesOf. The other tests cover the random
 * numbers, the angle tables, the stored high score and the pictures.
 */
#include "Kestrane/Units/ui/qzKestraneEgg.h"

#include "platform/os/Registry.h"

#include "support/ReferenceImage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <deque>

namespace {

// Answers the queued numbers first, then those of the seeded generator.
class ScriptedRandom : public TEggRandom
{
public:
    using TEggRandom::TEggRandom;
    // A queued number is returned as it is, whatever n says, so a test has to queue values that
    // fit the calls it expects.
    int Random(int n) override
    {
        if (queued.empty())
            return TEggRandom::Random(n);
        const int value = queued.front();
        queued.pop_front();
        return value;
    }
    std::deque<int> queued;
};

// The ship starts in the middle of this field, at (320, 240).
const QSize Field(640, 480);
const QColor MeteorGreen(0x00, 0x80, 0x00);

// Returns the sprites in list order, the newest first, and includes condemned ones until an update
// removes them. The pointers still belong to the game and can die in the next frame.
template <class T>
std::vector<T *> SpritesOf(const TEggGame &AGame)
{
    std::vector<T *> found;
    for (TSprite *sprite = AGame.Sprites.Root; sprite; sprite = sprite->next)
        if (auto *typed = dynamic_cast<T *>(sprite))
            found.push_back(typed);
    return found;
}

class EggGameTest : public ::testing::Test
{
protected:
    EggGameTest() : m_canvas(Field, QImage::Format_RGB32) { m_game.Start(Field, 0); }

    // Runs AFrames frames past the countdown.
    void RunFrames(int AFrames = 1)
    {
        // Set directly, because Paint does not move the game while the countdown runs.
        m_game.Countdown = 0;
        for (int i = 0; i < AFrames; ++i) {
            QPainter painter(&m_canvas);
            m_game.Paint(painter, QRect(QPoint(0, 0), Field));
        }
    }
    // Leaves the given meteors only, standing still; each is drawn once so that it can be hit.
    void KeepMeteors(const std::vector<std::pair<QPoint, int>> &AMeteors)
    {
        // SpritesOf returns a list of its own, so taking sprites out of the game does not upset
        // this loop.
        for (TMeteor *meteor : SpritesOf<TMeteor>(m_game)) {
            // Remove only unlinks the sprite, so it has to be deleted separately.
            m_game.Sprites.Remove(meteor);
            delete meteor;
        }
        for (const auto &[at, size] : AMeteors) {
            auto *meteor = new TMeteor(&m_game.Sprites, size, size);
            meteor->origin = at;
            meteor->angularMomentum = 0;
            QPainter painter(&m_canvas);
            meteor->Draw(painter);
            m_game.Sprites.Add(meteor);
        }
    }
    // Leaves the meteors where they are, standing still, far from the ship.
    void MoveMeteorsAway()
    {
        // The meteors are moved and not removed, because a field without any brings a new wave in
        // the next frame.
        for (TMeteor *meteor : SpritesOf<TMeteor>(m_game)) {
            meteor->origin = QPoint(60, 60);
            meteor->mx = meteor->my = 0;
            meteor->angularMomentum = 0;
        }
    }

    // The tables and the random numbers are declared before the game, which is built from both.
    TEggTables m_tables;
    ScriptedRandom m_random{1979};
    TEggGame m_game{m_tables, m_random};
    QImage m_canvas;
};

} // namespace

TEST(EggRandom, KeepsTheRangeAndRepeatsASeed)
{
    TEggRandom a(42);
    TEggRandom b(42);
    for (int i = 0; i < 1000; ++i) {
        // Walks through the ranges 1 to 17. Both generators get the same calls in the same order,
        // which a repeated sequence depends on.
        const int n = 1 + i % 17;
        const int r = a.Random(n);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, n);
        EXPECT_EQ(b.Random(n), r);
    }
    // An empty range gives 0.
    EXPECT_EQ(a.Random(0), 0);
}

TEST(EggTables, HoldSineAndCosineOfWholeDegrees)
{
    const TEggTables tables;
    // 360 is a valid index of its own, beside 0.
    for (const int degree : {0, 45, 90, 180, 270, 360}) {
        EXPECT_NEAR(tables.Sin[degree], std::sin(degree * std::numbers::pi / 180), 1e-12) << degree;
        EXPECT_NEAR(tables.Cos[degree], std::cos(degree * std::numbers::pi / 180), 1e-12) << degree;
    }
    // One turn is added or taken away: -15 + 360 = 345 and 375 - 360 = 15.
    EXPECT_EQ(TEggTables::Wrap(-15), 345);
    EXPECT_EQ(TEggTables::Wrap(375), 15);
}

TEST_F(EggGameTest, TheStartState)
{
    // The momentum is the random number less 3, and it is drawn before anything else in Start, so
    // these two reach it. The numbers after them come from the seed.
    m_random.queued = {0, 4}; // the wave's momentum: -3, +1
    m_game.Start(Field, 1234);
    EXPECT_EQ(m_game.Score, 0);
    EXPECT_EQ(m_game.HighScore, 1234);
    EXPECT_EQ(m_game.Lives, 3);
    EXPECT_EQ(m_game.FireCooldown, 5);
    EXPECT_EQ(m_game.Countdown, 5);
    EXPECT_EQ(m_game.MaxSpeed, 5);
    EXPECT_EQ(m_game.RespawnCount, 0);
    EXPECT_FALSE(m_game.Shield || m_game.LongShots || m_game.Autofire || m_game.GameOver);
    EXPECT_FALSE(m_game.KeyLeft || m_game.KeyRight || m_game.KeyThrust || m_game.KeyFire);
    // Seven meteors, the ship and the score text.
    EXPECT_EQ(m_game.Sprites.count, 9);
    // The newest first: the score text, the ship, the meteors.
    EXPECT_EQ(m_game.Sprites.Root, m_game.Message);
    EXPECT_EQ(m_game.Message->next, m_game.Ship);
    EXPECT_EQ(m_game.Message->origin, QPoint(5, 5));
    // The score is set to the right in eight columns, then come a blank and one star for each
    // life.
    EXPECT_EQ(m_game.Message->text, QStringLiteral("       0 ***"));
    EXPECT_EQ(m_game.Ship->origin, QPoint(320, 240));
    const std::vector<TMeteor *> meteors = SpritesOf<TMeteor>(m_game);
    ASSERT_EQ(meteors.size(), 7U);
    for (const TMeteor *meteor : meteors) {
        EXPECT_EQ(meteor->size, 3);
        EXPECT_EQ(meteor->spawnCount, 3);
        EXPECT_EQ(meteor->mx, -3);
        EXPECT_EQ(meteor->my, 1);
        EXPECT_TRUE(QRect(QPoint(0, 0), Field).contains(meteor->origin));
        EXPECT_GE(meteor->angularMomentum, -4);
        EXPECT_LE(meteor->angularMomentum, 2);
        // The eight corners lie 45 degrees apart, each shifted by -10 to 9 degrees, and their
        // radius is 30 with -5 to 4 added.
        for (int i = 0; i < 8; ++i) {
            EXPECT_GE(meteor->vertexAngle[i], i * 45 - 10);
            EXPECT_LE(meteor->vertexAngle[i], i * 45 + 9);
            EXPECT_GE(meteor->vertexRadius[i], 25);
            EXPECT_LE(meteor->vertexRadius[i], 34);
        }
    }
    // The pen colours: meteors and the score text green, the ship cyan.
    EXPECT_EQ(meteors.front()->FColor, MeteorGreen);
    EXPECT_EQ(m_game.Message->FColor, MeteorGreen);
    EXPECT_EQ(m_game.Ship->FColor, QColor(0x00, 0xFF, 0xFF));
}

TEST_F(EggGameTest, AWaveMeteorSplitsIntoFourThenThreeAndTheSmallestVanishes)
{
    KeepMeteors({{QPoint(100, 100), 3}});
    auto *wave = SpritesOf<TMeteor>(m_game).front();
    // A hit makes one part more than this number: 3 gives four parts, and 2 gives three.
    wave->spawnCount = 3;
    // Hit returns the size of the parts, which is one less than the size of the meteor.
    EXPECT_EQ(wave->Hit(), 2);
    EXPECT_TRUE(wave->condemned);
    std::vector<TMeteor *> parts;
    // The meteor that was hit is still in the list, marked as condemned, and has to be left out.
    for (TMeteor *meteor : SpritesOf<TMeteor>(m_game))
        if (meteor != wave)
            parts.push_back(meteor);
    ASSERT_EQ(parts.size(), 4U);
    for (const TMeteor *part : parts) {
        EXPECT_EQ(part->size, 2);
        EXPECT_EQ(part->spawnCount, 2);
        EXPECT_EQ(part->origin, QPoint(100, 100));
        EXPECT_GE(part->mx, -5);
        EXPECT_LE(part->mx, 4);
        EXPECT_GE(part->my, -5);
        EXPECT_LE(part->my, 4);
        EXPECT_LE(part->vertexRadius[0], 17); // (30 + 4) / 2
    }
    const int before = m_game.Sprites.count;
    EXPECT_EQ(parts.front()->Hit(), 1);
    // Three more and none fewer, because the hit part also stays until the next update.
    EXPECT_EQ(m_game.Sprites.count, before + 3);
    // New sprites go to the front of the list, so the first meteor is one of the three just made.
    const TMeteor *small = SpritesOf<TMeteor>(m_game).front();
    EXPECT_EQ(small->size, 1);
    EXPECT_EQ(small->spawnCount, 1);
    const int beforeLast = m_game.Sprites.count;
    EXPECT_EQ(SpritesOf<TMeteor>(m_game).front()->Hit(), 0);
    // The smallest leaves no parts, and its own removal is still to come.
    EXPECT_EQ(m_game.Sprites.count, beforeLast);
    // The condemned ones go at the next update.
    m_game.Sprites.UpdateAll();
    // Three of the four middle parts and two of the three small ones are left.
    EXPECT_EQ(SpritesOf<TMeteor>(m_game).size(), 3U + 2U);
}

TEST_F(EggGameTest, AShotScoresByTheMeteorsNewSize)
{
    struct Case
    {
        int size;
        int score;
    };
    // The points go by the size after the hit: a meteor of size 1 ends at 0 and gives 500, size 2
    // ends at 1 and gives 50, size 3 ends at 2 and gives 5.
    for (const Case c : {Case{1, 500}, Case{2, 50}, Case{3, 5}}) {
        m_game.Start(Field, 0);
        // Takes the ship and the score text away too, so nothing but the shot can touch the
        // meteor.
        m_game.Clear();
        KeepMeteors({{QPoint(100, 100), c.size}});
        // Down from above: one frame brings it 10 pixels into the meteor.
        m_game.Sprites.Add(new TShot(&m_game.Sprites, TShotType::stNormal, QPoint(100, 88), 0, 0, 0));
        EXPECT_EQ(m_game.Sprites.UpdateAll(), c.score) << c.size;
        // A shot is used up by its hit within the same update.
        EXPECT_TRUE(SpritesOf<TShot>(m_game).empty()) << c.size;
    }
}

TEST_F(EggGameTest, AShotLivesFiftyFramesOrAHundredWhenLongAndFliesAtItsTypesSpeed)
{
    struct Case
    {
        TShotType type;
        int speed;
        int life;
    };
    // The long types keep the speed of their short ones and live twice as long.
    const Case cases[] = {{TShotType::stNormal, 10, 50},    {TShotType::stLongNormal, 10, 100},
                          {TShotType::stLeft, 15, 50},      {TShotType::stLongLeft, 15, 100},
                          {TShotType::stRight, 5, 50},      {TShotType::stLongRight, 5, 100}};
    for (const Case &c : cases) {
        m_game.Clear();
        // To the right (90 degrees), on top of a ship drifting by (1, 2).
        auto *shot = new TShot(&m_game.Sprites, c.type, QPoint(10, 10), 90, 1, 2);
        // The speed of the ship is added to that of the shot: for the normal type 1 + 10 = 11 to
        // the right. Downwards the ship's 2 remains, apart from rounding in the cosine.
        EXPECT_DOUBLE_EQ(shot->mx, 1 + c.speed);
        EXPECT_NEAR(shot->my, 2, 1e-9);
        m_game.Sprites.Add(shot);
        // Stops one update short of the lifetime: after 49 of 50 the shot is still there, and the
        // next update removes it.
        for (int frame = 1; frame < c.life; ++frame)
            m_game.Sprites.UpdateAll();
        ASSERT_EQ(m_game.Sprites.count, 1) << c.speed << " " << c.life;
        m_game.Sprites.UpdateAll();
        EXPECT_EQ(m_game.Sprites.count, 0) << c.speed << " " << c.life;
    }
    // White, yellow while long shots are on.
    m_game.Clear();
    // Built on the spot and not added to the list, since only the colour is wanted.
    EXPECT_EQ(TShot(&m_game.Sprites, TShotType::stNormal, {}, 0, 0, 0).FColor, QColor(Qt::white));
    m_game.LongShots = true;
    EXPECT_EQ(TShot(&m_game.Sprites, TShotType::stLongNormal, {}, 0, 0, 0).FColor, QColor(0xFF, 0xFF, 0x00));
}

TEST_F(EggGameTest, PositionsWrapRoundTheFieldButDebrisDoesNot)
{
    struct Case
    {
        QPoint from;
        double mx;
        double my;
        QPoint to;
    };
    // Leaving on one side means coming in on the other: 635 + 10 = 645 becomes 5, and 5 - 10 = -5
    // becomes 475. In the third case 102.5 goes down to 102 and 103.5 up to 104.
    const Case cases[] = {
        {QPoint(635, 5), 10, -10, QPoint(5, 475)},
        {QPoint(0, 479), -1, 1, QPoint(639, 0)},
        {QPoint(100, 100), 2.5, 3.5, QPoint(102, 104)}, // halves round to even
        {QPoint(100, 100), -2.4, 0.6, QPoint(98, 101)},
    };
    for (const Case &c : cases) {
        m_game.Clear();
        auto *meteor = new TMeteor(&m_game.Sprites, 3, 3);
        meteor->origin = c.from;
        meteor->mx = c.mx;
        meteor->my = c.my;
        m_game.Sprites.Add(meteor);
        m_game.Sprites.UpdateAll();
        EXPECT_EQ(meteor->origin, c.to) << c.from.x() << "," << c.from.y();
    }
    m_game.Clear();
    // Both ends move by (4, -5), and the second one ends outside the field at (643, -5) without
    // being brought back.
    auto *debris = new TDebris(&m_game.Sprites, QPoint(635, 5), QPoint(639, 0));
    debris->mx = 4;
    debris->my = -5;
    m_game.Sprites.Add(debris);
    m_game.Sprites.UpdateAll();
    EXPECT_EQ(debris->from, QPoint(639, 0));
    EXPECT_EQ(debris->to, QPoint(643, -5));
}

TEST_F(EggGameTest, TheShipCrashesIntoFourLinesAndANewOneComesFiftyFramesLater)
{
    int gameOvers = 0;
    m_game.OnGameOver = [&] { ++gameOvers; };
    // Goes through all three lives, so the last round also covers the end of the game.
    for (int life = 3; life >= 1; --life) {
        ASSERT_TRUE(m_game.Ship);
        // A meteor right on the ship makes the next frame a crash.
        KeepMeteors({{m_game.Ship->origin, 3}});
        RunFrames();
        EXPECT_EQ(m_game.Ship, nullptr);
        const std::vector<TDebris *> debris = SpritesOf<TDebris>(m_game);
        ASSERT_EQ(debris.size(), 4U);
        for (const TDebris *line : debris) {
            EXPECT_GE(line->timeToDie, 20);
            EXPECT_LE(line->timeToDie, 24);
        }
        // Set to 50, and counted down in the frame of the crash too.
        EXPECT_EQ(m_game.RespawnCount, 49);
        EXPECT_EQ(m_game.Lives, life - 1);
        // A crash brings no points, although a meteor is involved.
        EXPECT_EQ(m_game.Score, 0);
        EXPECT_EQ(m_game.GameOver, life == 1);
        EXPECT_EQ(gameOvers, life == 1 ? 1 : 0);
        // Otherwise the parts could still lie in the middle, where the new ship appears.
        MoveMeteorsAway();
        // The count of 49 falls to 1 in these frames, so there is no ship yet; one frame more
        // brings it to 0 and the ship back. The debris lives 24 frames at most and is gone by now.
        RunFrames(48);
        EXPECT_EQ(m_game.Ship, nullptr);
        EXPECT_TRUE(SpritesOf<TDebris>(m_game).empty());
        RunFrames();
        // A new ship comes after the third crash too, when the game is already over.
        ASSERT_NE(m_game.Ship, nullptr) << life;
        EXPECT_EQ(m_game.Ship->origin, QPoint(320, 240));
    }
    // After the game is over a crash still costs the new ship, without a second game over.
    KeepMeteors({{m_game.Ship->origin, 3}});
    RunFrames();
    EXPECT_EQ(gameOvers, 1);
    // No star is left, and the number of lives has not gone below zero.
    EXPECT_EQ(m_game.Message->text, QStringLiteral("       0 "));
}

TEST_F(EggGameTest, TheShieldHitsAMeteorWithoutScoreAndWithoutACrash)
{
    m_game.Shield = true;
    KeepMeteors({{m_game.Ship->origin, 3}});
    TMeteor *meteor = SpritesOf<TMeteor>(m_game).front();
    RunFrames();
    EXPECT_NE(m_game.Ship, nullptr);
    EXPECT_EQ(m_game.Lives, 3);
    EXPECT_EQ(m_game.Score, 0);
    const std::vector<TMeteor *> meteors = SpritesOf<TMeteor>(m_game);
    // The meteor was split into its four parts, and the frame has already removed the old one.
    EXPECT_EQ(meteors.size(), 4U);
    EXPECT_TRUE(std::find(meteors.begin(), meteors.end(), meteor) == meteors.end());
    // The pulse: blue up in steps of 10 to 255 and back.
    m_game.ShieldBlue = 240;
    m_game.ColorTick();
    EXPECT_EQ(m_game.ShieldColor(), QColor(0xFF, 0xFF, 250));
    m_game.ColorTick();
    EXPECT_EQ(m_game.ShieldColor(), QColor(Qt::white));
    m_game.ColorTick();
    EXPECT_EQ(m_game.ShieldBlue, 245);
}

TEST_F(EggGameTest, ThrustIsCappedAtTheMaximumSpeedWhichDeleteSwitches)
{
    m_game.Shield = true; // no crash while it flies about
    MoveMeteorsAway();
    m_game.KeyDown(Qt::Key_Up, false);
    double fastest = 0;
    for (int i = 0; i < 40; ++i) {
        RunFrames();
        // Keeps the highest speed of any frame, so going over the limit for a single frame would
        // show as well.
        fastest = std::max(fastest, std::hypot(m_game.Ship->mx, m_game.Ship->my));
    }
    EXPECT_NEAR(fastest, 5, 1e-9);
    // The second argument says whether the key is on the keypad: the Delete key there sets the
    // limit to 5, the other one to 30.
    m_game.KeyDown(Qt::Key_Delete, false);
    EXPECT_EQ(m_game.MaxSpeed, 30);
    for (int i = 0; i < 40; ++i) {
        RunFrames();
        fastest = std::max(fastest, std::hypot(m_game.Ship->mx, m_game.Ship->my));
    }
    EXPECT_NEAR(fastest, 30, 1e-9);
    m_game.KeyDown(Qt::Key_Delete, true);
    EXPECT_EQ(m_game.MaxSpeed, 5);
    // Held, the thrust grows by one a frame; released, it falls back by one a frame.
    m_game.Start(Field, 0);
    MoveMeteorsAway();
    m_game.KeyDown(Qt::Key_Up, false);
    RunFrames(2);
    EXPECT_EQ(m_game.Ship->thrust, 2);
    m_game.KeyUp(Qt::Key_Up);
    RunFrames();
    EXPECT_EQ(m_game.Ship->thrust, 1);
    // The two held frames add 1 and 2 to the speed. The frame after letting go lowers the thrust
    // to 1 but adds nothing.
    EXPECT_NEAR(m_game.Ship->my, -3, 1e-9); // up: 1 + 2
    RunFrames(2);
    // The second of these frames finds the thrust at 0 already and leaves it there.
    EXPECT_EQ(m_game.Ship->thrust, 0);
}

TEST_F(EggGameTest, LeftAndRightTurnBy15Degrees)
{
    MoveMeteorsAway();
    const int start = m_game.Ship->angle;
    m_game.KeyDown(Qt::Key_Left, false);
    RunFrames(2);
    // Left adds 15 degrees in each frame, so two frames give 30.
    EXPECT_EQ(m_game.Ship->angle, start + 30);
    // A key counts as held until it is let go, so Left would go on turning against Right.
    m_game.KeyUp(Qt::Key_Left);
    m_game.KeyDown(Qt::Key_Right, false);
    RunFrames(3);
    // Three frames to the right take 45 degrees off the 30.
    EXPECT_EQ(m_game.Ship->angle, start - 15);
}

TEST_F(EggGameTest, FiringWaitsForTheCooldownAndAutofireFiresWithoutSpace)
{
    struct Case
    {
        const char *name;
        bool autofire;
        bool space;
        int shots; // after 8 frames: the cooldown of 5 runs out, then a shot every second frame
    };
    const Case cases[] = {{"idle", false, false, 0}, {"space", false, true, 2}, {"autofire", true, false, 2}};
    for (const Case &c : cases) {
        // Each case starts afresh, because autofire, held keys and flying shots would carry over.
        m_game.Start(Field, 0);
        MoveMeteorsAway();
        // Keeps the ship in play, since a crash would end the firing.
        m_game.Shield = true;
        if (c.autofire)
            m_game.KeyDown(Qt::Key_Plus, true);
        if (c.space)
            m_game.KeyDown(Qt::Key_Space, false);
        RunFrames(8);
        EXPECT_EQ(static_cast<int>(SpritesOf<TShot>(m_game).size()), c.shots) << c.name;
    }
    // Keypad + only: the main keyboard's + does nothing.
    m_game.Start(Field, 0);
    m_game.KeyDown(Qt::Key_Plus, false);
    EXPECT_FALSE(m_game.Autofire);
    // Letting Space go clears the cooldown: the next press fires at once.
    m_game.Start(Field, 0);
    MoveMeteorsAway();
    // No press came before; letting go alone takes the cooldown from 5 to 0.
    m_game.KeyUp(Qt::Key_Space);
    EXPECT_EQ(m_game.FireCooldown, 0);
    m_game.KeyDown(Qt::Key_Space, false);
    RunFrames();
    EXPECT_EQ(SpritesOf<TShot>(m_game).size(), 1U);
}

TEST_F(EggGameTest, ANewWaveComesWhenNoMeteorIsLeft)
{
    // An empty list removes every meteor.
    KeepMeteors({});
    RunFrames();
    const std::vector<TMeteor *> meteors = SpritesOf<TMeteor>(m_game);
    ASSERT_EQ(meteors.size(), 7U);
    for (const TMeteor *meteor : meteors) {
        EXPECT_EQ(meteor->size, 3);
        // The momentum is drawn once for the whole wave, so all seven fly the same way. Its value
        // is random here, and the first meteor serves as the measure.
        EXPECT_EQ(meteor->mx, meteors.front()->mx);
        EXPECT_EQ(meteor->my, meteors.front()->my);
    }
}

TEST_F(EggGameTest, PassingTheHighScoreTurnsTheScoreTextRed)
{
    m_game.Start(Field, 400);
    MoveMeteorsAway();
    m_game.Shield = true;
    // One hit on a meteor of size 1 gives 500 points, which is above the 400 set as the high
    // score.
    KeepMeteors({{QPoint(100, 100), 1}});
    m_game.Sprites.Add(new TShot(&m_game.Sprites, TShotType::stNormal, QPoint(100, 88), 0, 0, 0));
    RunFrames();
    EXPECT_EQ(m_game.Score, 500);
    // The high score rises along with the score, in the same frame.
    EXPECT_EQ(m_game.HighScore, 500);
    EXPECT_EQ(m_game.Message->FColor, QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(m_game.Message->text, QStringLiteral("     500 ***"));
    // Below the high score the text stays green.
    m_game.Start(Field, 1000);
    m_game.Shield = true;
    KeepMeteors({{QPoint(100, 100), 1}});
    m_game.Sprites.Add(new TShot(&m_game.Sprites, TShotType::stNormal, QPoint(100, 88), 0, 0, 0));
    RunFrames();
    EXPECT_EQ(m_game.Score, 500);
    EXPECT_EQ(m_game.HighScore, 1000);
    EXPECT_EQ(m_game.Message->FColor, MeteorGreen);
}

TEST_F(EggGameTest, SpaceEndsTheCountdownAndTheKeysSwitchTheCheats)
{
    m_game.CountdownTick();
    EXPECT_EQ(m_game.Countdown, 4);
    EXPECT_TRUE(m_game.CountdownText().startsWith(QStringLiteral("Party like it's 1979 in 4...\r\rHigh score: 0\r")));
    m_game.KeyDown(Qt::Key_Space, false);
    EXPECT_EQ(m_game.Countdown, 0);
    // A tick at 0 must not take the countdown below zero.
    m_game.CountdownTick();
    EXPECT_EQ(m_game.Countdown, 0);
    // On the keypad Insert turns the long shots on and Minus the shield.
    m_game.KeyDown(Qt::Key_Insert, true);
    m_game.KeyDown(Qt::Key_Minus, true);
    EXPECT_TRUE(m_game.LongShots);
    EXPECT_TRUE(m_game.Shield);
    // Off the keypad Insert turns the long shots off again, while Minus does nothing to the
    // shield.
    m_game.KeyDown(Qt::Key_Insert, false);
    m_game.KeyDown(Qt::Key_Minus, false);
    EXPECT_FALSE(m_game.LongShots);
    EXPECT_TRUE(m_game.Shield);
}

TEST(EggHighScore, IsReadFromAndWrittenToTheRegistry)
{
    TempDir dir;
    // Comes before the first read, so that the test works on an empty registry of its own.
    ScopedEnv registryFile("ORVANTA_REGISTRY", QFile::encodeName(dir.filePath(QStringLiteral("registry.ini"))));
    EXPECT_EQ(ReadEggHighScore(), 0);
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Orvanta"), true));
        // Text that is no number has to read as 0, just like a missing value.
        registry.WriteString(QStringLiteral("Egg"), QStringLiteral("lots"));
    }
    EXPECT_EQ(ReadEggHighScore(), 0);
    WriteEggHighScore(4711);
    EXPECT_EQ(ReadEggHighScore(), 4711);
    TRegistry registry;
    // The same key as above, written with forward slashes and without the leading one.
    ASSERT_TRUE(registry.OpenKeyReadOnly(QStringLiteral("Software/Orvanta")));
    // The number is stored as text.
    EXPECT_EQ(registry.ReadString(QStringLiteral("Egg")), QStringLiteral("4711"));
}

// ---------------------------------------------------------------------------------------------
// Pictures.

TEST(EggLook, TheScoreTextsDigitsAndStars)
{
    QImage picture(QSize(130, 20), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setPen(QColor(0x00, 0xFF, 0x00));
    TSprMessage::Stroke(painter, QPoint(5, 5), QStringLiteral("0123456789 *x"));
    // Painting has to end before the picture is compared.
    painter.end();
    EXPECT_TRUE(MatchesReferenceImage(picture, QStringLiteral("EggDigits"), __FILE__));
}

TEST_F(EggGameTest, LookOfTheCountdownAFrameAndGameOver)
{
    m_game.Start(Field, 1234);
    {
        // Painted directly, because RunFrames would set the countdown to 0 and so skip the picture
        // wanted here.
        QPainter painter(&m_canvas);
        m_game.Paint(painter, QRect(QPoint(0, 0), Field));
    }
    EXPECT_TRUE(MatchesReferenceImage(m_canvas, QStringLiteral("EggCountdown"), __FILE__));

    // Starts the random numbers again, so this picture does not depend on how many were drawn by
    // the two starts before.
    m_random.SetSeed(1979);
    m_game.Start(Field, 100);
    // Without the shield a crash could take the ship out of the picture.
    m_game.Shield = true;
    m_game.KeyDown(Qt::Key_Up, false);
    m_game.KeyDown(Qt::Key_Left, false);
    m_game.KeyDown(Qt::Key_Space, false);
    // Twelve frames with all three keys held show thrust, turning and shots together.
    RunFrames(12);
    EXPECT_TRUE(MatchesReferenceImage(m_canvas, QStringLiteral("EggFrame"), __FILE__));

    for (const int key : {Qt::Key_Up, Qt::Key_Left, Qt::Key_Space})
        m_game.KeyUp(key);
    // Has to be off, or the meteor would be split without a crash.
    m_game.Shield = false;
    // With one life left the next crash ends the game.
    m_game.Lives = 1;
    KeepMeteors({{m_game.Ship->origin, 3}});
    // The crash comes in the first of these frames. The debris lives at least 20 frames and is
    // still in the picture, while the new ship is not there yet.
    RunFrames(3);
    ASSERT_TRUE(m_game.GameOver);
    EXPECT_TRUE(MatchesReferenceImage(m_canvas, QStringLiteral("EggGameOver"), __FILE__));
}
