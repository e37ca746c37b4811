// Key tracks: the key search with its hint and the evaluation of position,
// scale, rotation and morph-weight tracks at a frame in 1/1024 frame.
//
// Outside its keys a track holds its first or last key: nothing before the
// first key or after the last one is read.
#include "bActor/bAnimation.h"
#include "bMaths/bMathsQuat.h"

namespace {

// The last key whose frame is at most f (whole frames), or -1 before the
// first key. The key used last and the one after it are tried first.
template <typename Key>
int bFindKey(const Key* keys, int count, uint16_t* lastKey, int f)
{
    int found;
    const int hint = *lastKey;
    if (hint + 1 < count && keys[hint].frame <= f && f <= keys[hint + 1].frame) {
        found = f == keys[hint + 1].frame && f != keys[hint].frame ? hint + 1 : hint;
    } else {
        int low = 0, high = count - 1;
        for (;;) {
            const int middle = (low + high) / 2;
            if (keys[middle].frame == f) {
                found = middle;
                break;
            }
            if (keys[middle].frame > f) {
                high = middle - 1;
                if (high < low) {
                    found = middle - 1;
                    break;
                }
            } else {
                low = middle + 1;
                if (low > high) {
                    found = middle;
                    break;
                }
            }
        }
    }
    *lastKey = uint16_t(found < 0 ? 0 : found);
    return found;
}

// The pair of keys to blend at a frame, and how far between them: a is the
// key to take (t 0) or to start from; b the one to blend toward.
template <typename Track>
bool bKeyPair(Track* track, int frame, int* a, int* b, float* t)
{
    if (track->keyCount == 0)
        return false;
    const int found = bFindKey(track->keys, track->keyCount, &track->lastKey, frame >> 10);
    *a = found < 0 ? 0 : found;
    *b = *a + 1;
    *t = 0.0f;
    const int from = track->keys[*a].frame * 1024;
    if (found < 0 || frame == from || *b >= track->keyCount || track->keys[*b].frame <= track->keys[*a].frame) {
        *b = *a;   // clamped, exact, or keys out of order: the key itself
        return true;
    }
    const int to = track->keys[*b].frame * 1024;
    *t = float(frame - from) / float(to - from);
    return true;
}

float bDequantise(uint16_t q, const float* step, const float* base, int i) { return float(q) * step[i] + base[i]; }

}   // namespace

void baEvalAnimTrack3(float* result, _TBAnimTrack3* track, int frame)
{
    int a, b;
    float t;
    if (!bKeyPair(track, frame, &a, &b, &t)) {
        for (int i = 0; i < 3; i++)
            result[i] = track->base[i];
        return;
    }
    for (int i = 0; i < 3; i++) {
        const float from = bDequantise(track->keys[a].value[i], track->step, track->base, i);
        const float to = bDequantise(track->keys[b].value[i], track->step, track->base, i);
        result[i] = a == b ? from : from + (to - from) * t;
    }
}

void baEvalAnimTrack4(float* result, _TBAnimTrack4* track, int frame)
{
    int a, b;
    float t;
    if (!bKeyPair(track, frame, &a, &b, &t)) {
        for (int i = 0; i < 4; i++)
            result[i] = track->base[i];
        return;
    }
    TBQuaternion from, to;
    for (int i = 0; i < 4; i++) {
        from[i] = bDequantise(track->keys[a].value[i], track->step, track->base, i);
        to[i] = bDequantise(track->keys[b].value[i], track->step, track->base, i);
    }
    if (a == b)
        bmQuatCopy(result, from);
    else
        bmQuatSlerp(result, from, to, t);
}

void baEvalAnimTrackTarget3(float* weights, unsigned char* targets, _TBAnimTrackTarget3* track, int frame)
{
    float start[6] = {}, end[6] = {};
    for (int i = 0; i < 6; i++)
        targets[i] = 0;
    int a, b;
    float t;
    if (!bKeyPair(track, frame, &a, &b, &t)) {
        for (int i = 0; i < 6; i++)
            weights[i] = 0.0f;
        return;
    }
    const _TBAnimKeyTarget3& keyA = track->keys[a];
    const _TBAnimKeyTarget3& keyB = track->keys[b];
    for (int i = 0; i < 3; i++) {
        targets[i] = keyA.target[i];
        start[i] = end[i] = bDequantise(keyA.weight[i], track->step, track->base, i);
    }
    if (a != b) {
        // A's targets blend toward B's weight for the same target (0 when B
        // lacks it); B's other targets fade in after the last one A names.
        for (int i = 0; i < 3; i++) {
            end[i] = 0.0f;
            for (int j = 0; j < 3; j++)
                if (keyB.target[j] == targets[i])
                    end[i] = bDequantise(keyB.weight[j], track->step, track->base, j);
        }
        int n = 0;
        for (int i = 0; i < 3; i++)
            if (targets[i])
                n = i + 1;
        for (int j = 0; j < 3; j++) {
            if (keyB.target[j] == targets[0] || keyB.target[j] == targets[1] || keyB.target[j] == targets[2])
                continue;
            targets[n] = keyB.target[j];
            end[n] = bDequantise(keyB.weight[j], track->step, track->base, j);
            n++;
        }
    }
    for (int i = 0; i < 6; i++)
        weights[i] = start[i] + (end[i] - start[i]) * t;
}
