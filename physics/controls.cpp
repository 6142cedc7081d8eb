#include "physics/controls.h"

namespace {

constexpr double driveImpulse = 1.5;
constexpr double rotationImpulse = 8.0;
constexpr std::int32_t rotationCooldownTicks = 500;
constexpr double brakeFactor = 0.2;
constexpr double boostImpulse = 35.0;
constexpr std::int32_t boostCost = 150;
constexpr std::int32_t boostTurnDelayTicks = 400;
constexpr std::int32_t refillDelayTicks = 3000;
constexpr double spreadLift = 3.0;
constexpr double nudgeStep = 5.0;

int otherWheel(std::int32_t driveWheel) { return driveWheel == 1 ? 2 : 1; }

// Pushes the drive wheel along the surface it touches and the other wheel away
// from that surface. Wheel 1 drives one way along the surface, wheel 2 the other.
void drive(SimState& sim) {
    const int wheel = sim.driveWheel;
    if (!sim.contact[wheel]) return;
    const double sign = wheel == 1 ? 1.0 : -1.0;
    const Vec2 n = sim.contactVec[wheel];
    sim.vel[wheel] += sign * perp(n, driveImpulse);
    sim.vel[otherWheel(wheel)] += n;
}

bool rotationCooldownOver(const ControlState& controls) {
    return controls.turnTime == -1 || controls.clock > controls.turnTime + rotationCooldownTicks;
}

// Each body's direction at right angles to its offset from the centre; a body
// on the centre gets the zero vector, so no push.
Vec2 rotationDirection(const SimState& sim, int body) {
    const Vec2 d = sim.pos[body] - sim.centre;
    Vec2 t = perp(d, 1.0);
    t.normalize();
    return t;
}

// A positive impulse turns the vehicle clockwise on the screen (y points down),
// a negative one counter-clockwise.
void rotate(SimState& sim, ControlState& controls, double impulse) {
    for (int i = 0; i < 3; ++i) sim.vel[i] += impulse * rotationDirection(sim, i);
    controls.turnTime = controls.clock;
}

void brake(SimState& sim) {
    for (int wheel = 1; wheel <= 2; ++wheel)
        if (sim.contact[wheel]) sim.vel[wheel] = brakeFactor * sim.vel[wheel];
}

// A positive impulse pushes the body point towards the centre, a negative one
// away from it. Energy may end below zero: a boost only needs it positive first.
void boost(SimState& sim, ControlState& controls, double impulse) {
    if (controls.energy <= 0) return;
    Vec2 u = sim.centre - sim.pos[0];
    u.normalize();
    sim.vel[0] += impulse * u;
    controls.turnTime = controls.clock + boostTurnDelayTicks;
    controls.boostTime = controls.clock;
    controls.energy -= boostCost;
}

// Uses the gravity of the previous key step, so there is no lift right after
// a frame with gravity switched off.
void spread(SimState& sim) {
    for (int i = 0; i < 3; ++i) sim.vel[i] += (sim.pos[i] - sim.centre) - spreadLift * sim.gravity;
}

// Moves every body by offset and stops it, so the next time step counts the
// move as this frame's motion and nothing else.
void nudge(SimState& sim, double Vec2::*axis, double step) {
    for (int i = 0; i < 3; ++i) {
        sim.vel[i] = Vec2(0.0);
        sim.pos[i].*axis += step;
    }
}

bool heldOnEveryFrame(int code) {
    return code == key::a || code == key::w || code == key::d || code == key::s;
}

// SDL sets an entry only on a key-down event and key repeat is off, so clearing
// an entry makes its key act once per press. Codes from 256 on (arrows, shift)
// and the nudge keys stay set while held.
void resetOneShotKeys(Keys& keys) {
    for (int code = 0; code < key::resetRangeEnd; ++code)
        if (!heldOnEveryFrame(code)) keys[code] = 0;
}

}  // namespace

void applyControls(Keys& keys, SimState& sim, ControlState& controls) {
    if (keys[key::up]) drive(sim);
    if (keys[key::left] && rotationCooldownOver(controls)) rotate(sim, controls, -rotationImpulse);
    if (keys[key::right] && rotationCooldownOver(controls)) rotate(sim, controls, rotationImpulse);
    if (keys[key::down]) brake(sim);
    if (keys[key::q]) boost(sim, controls, boostImpulse);
    if (keys[key::e]) boost(sim, controls, -boostImpulse);
    if (keys[key::returnKey]) spread(sim);
    sim.gravity = keys[key::leftShift] ? Vec2(0.0) : gravityOn;
    if (keys[key::a]) nudge(sim, &Vec2::x, -nudgeStep);
    if (keys[key::d]) nudge(sim, &Vec2::x, nudgeStep);
    if (keys[key::w]) nudge(sim, &Vec2::y, -nudgeStep);
    if (keys[key::s]) nudge(sim, &Vec2::y, nudgeStep);
    if (keys[key::space]) sim.driveWheel = otherWheel(sim.driveWheel);
    resetOneShotKeys(keys);
}

void advanceGameClock(ControlState& controls) {
    controls.clock += gameClockTicksPerFrame;
    if (controls.clock > controls.boostTime + refillDelayTicks) controls.energy = fullEnergy;
}
