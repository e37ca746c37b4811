// Homers: values that move towards a target a little each update.
//
// A linear homer moves at a fixed rate. The three inertia homers cover a
// fraction of the remaining distance per unit of time, capped by a maximum
// speed, so they start fast and settle softly; the fraction covered in dt,
// 1 - (1 - factor)^dt, is read from g_powLookUpTables, which
// InitPowLookUpTables fills once before any update. The caller passes the
// elapsed time with every update (the game passes sixtieths of a second),
// and reads or writes the public fields directly.
#pragma once

constexpr int POWTABLE_ROWS = 20;      // exponents 0.3, 0.6, ..., 6.0
constexpr int POWTABLE_COLUMNS = 251;  // bases 0, 1/250, ..., 1

extern float g_powLookUpTables[POWTABLE_ROWS][POWTABLE_COLUMNS];

// About base^dt: dt rounded to the nearest row (0.3 at least) and the base
// cut down to a 250th; powf beyond the table or for a base outside 0 to 1.
float PowerByFrame(float base, float dt);
// About 1 - (1 - factor)^dt, through PowerByFrame.
float CoveredFraction(float factor, float dt);

// Fills the power table: row i, column j holds (j / 250)^(0.3 (i + 1)).
void InitPowLookUpTables();

class CHomerLinear {
public:
    void Init(float value, float target, float rate);
    void Init(float target, float rate);
    // Moves by at most rate x dt; the distance moved.
    float Update(float dt);

    float m_value;
    float m_target;
    float m_rate;
};

class CHomerInertia {
public:
    void Init(float value, float target, float factor, float maxSpeed);
    void Init(float target, float factor, float maxSpeed);
    void Update(float dt);

    float m_value;
    float m_target;
    float m_factor;
    float m_maxSpeed;
};

// Moves x, y and z along the straight line to the target; w stays.
class CHomerVectorInertia {
public:
    void Init(const float* value, const float* target, float factor, float maxSpeed);
    void Init(const float* target, float factor, float maxSpeed);
    void Update(float dt);

    float m_value[4];
    float m_target[4];
    float m_factor;
    float m_maxSpeed;
};

// Moves x, y and z each on its own factor and speed; w becomes 1.
class CHomerIndependantVectorInertia {
public:
    void Init(const float* value, const float* target, const float* factor, const float* maxSpeed);
    void Init(const float* value, const float* target, float factor, float maxSpeed);
    void Update(float dt);

    float m_value[4];
    float m_target[4];
    float m_factor[4];
    float m_maxSpeed[4];
};
