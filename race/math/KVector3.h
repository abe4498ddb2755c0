#pragma once
// Three floats (x, y, z) of the race world: y is up, the race plane is x-z.
// Every operation is plain single-precision arithmetic in the order written,
// so two clients compute the same bits.
struct KMatrix4;

struct KVector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    KVector3& Set(float nx, float ny, float nz) {
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }
    // Unit length; the zero vector stays zero.
    void Normalize();
    float LengthSquared() const { return x * x + y * y + z * z; }
    // v as a row vector (w = 1) times m, divided by the resulting w (not
    // tested for zero: callers pass affine or projective matrices).
    static KVector3* TransformCoord(KVector3* out, const KVector3* v, const KMatrix4* m);
};
