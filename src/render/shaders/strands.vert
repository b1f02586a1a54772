#version 440

// One strand: the unit line from x = -1 to 1, every point twice (direction +1
// and -1) so that the line widens into a ribbon. The band levels, three layers
// of simplex noise and the time wind each instance round the horizontal axis.

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 previous;
layout(location = 2) in vec3 next;
layout(location = 3) in float direction;

layout(location = 0) out vec4 vColor;

layout(std140, binding = 0) uniform Block {
    mat4 mvp;
    vec4 colorA;
    vec4 colorB;
    float aspect;
    float time;
    float radius;
    float thickness;
    float twists;
    float opacity;
    float strandCount;
    float audioGain;
} u;

layout(binding = 1) uniform sampler2D audio;

out gl_PerVertex { vec4 gl_Position; };

const float PI = 3.14159265358979;

vec3 mod289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 mod289(vec4 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 permute(vec4 x) { return mod289(((x * 34.0) + 1.0) * x); }
vec4 taylorInvSqrt(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }

// Three-dimensional simplex noise, roughly -1..1.
float snoise(vec3 v)
{
    const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
    const vec4 D = vec4(0.0, 0.5, 1.0, 2.0);

    vec3 i = floor(v + dot(v, C.yyy));
    vec3 x0 = v - i + dot(i, C.xxx);

    vec3 g = step(x0.yzx, x0.xyz);
    vec3 l = 1.0 - g;
    vec3 i1 = min(g.xyz, l.zxy);
    vec3 i2 = max(g.xyz, l.zxy);

    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - D.yyy;

    i = mod289(i);
    vec4 p = permute(permute(permute(i.z + vec4(0.0, i1.z, i2.z, 1.0)) + i.y + vec4(0.0, i1.y, i2.y, 1.0))
                     + i.x + vec4(0.0, i1.x, i2.x, 1.0));

    float n_ = 1.0 / 7.0;
    vec3 ns = n_ * D.wyz - D.xzx;

    vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
    vec4 x_ = floor(j * ns.z);
    vec4 y_ = floor(j - 7.0 * x_);

    vec4 x = x_ * ns.x + ns.yyyy;
    vec4 y = y_ * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs(x) - abs(y);

    vec4 b0 = vec4(x.xy, y.xy);
    vec4 b1 = vec4(x.zw, y.zw);
    vec4 s0 = floor(b0) * 2.0 + 1.0;
    vec4 s1 = floor(b1) * 2.0 + 1.0;
    vec4 sh = -step(h, vec4(0.0));

    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;

    vec3 p0 = vec3(a0.xy, h.x);
    vec3 p1 = vec3(a0.zw, h.y);
    vec3 p2 = vec3(a1.xy, h.z);
    vec3 p3 = vec3(a1.zw, h.w);

    vec4 norm = taylorInvSqrt(vec4(dot(p0, p0), dot(p1, p1), dot(p2, p2), dot(p3, p3)));
    p0 *= norm.x;
    p1 *= norm.y;
    p2 *= norm.z;
    p3 *= norm.w;

    vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
    m = m * m;
    return 42.0 * dot(m * m, vec4(dot(p0, x0), dot(p1, x1), dot(p2, x2), dot(p3, x3)));
}

float turb(float x, float angle, float alpha, float scale, float offset)
{
    return alpha * snoise(vec3(x * scale, angle, offset));
}

vec3 hue2rgb(float h)
{
    return clamp(abs(fract(h + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
}

// Red at 0 to magenta at 1, never darker than 0.15.
vec3 rainbow(float t)
{
    return 0.15 + 0.85 * hue2rgb(clamp(t, 0.0, 1.0) * 0.8333333);
}

vec2 onScreen(vec4 clip)
{
    vec2 point = clip.xy / clip.w;
    point.x *= u.aspect;
    return point;
}

void main()
{
    float x = position.x;
    float n = u.strandCount;
    float index = n > 1.0 ? float(gl_InstanceIndex) / (n - 1.0) : 0.0;

    // The spectrum under this point, the lowest band at the left end.
    float frequencies = clamp(textureLod(audio, vec2(x * 0.5 + 0.5, 0.5), 0.0).r * u.audioGain, 0.0, 1.0);
    float pinch = smoothstep(0.0, 0.5, 1.0 - abs(x));

    float angleOffset = index * PI * mix(0.5, 1.5, frequencies);
    float angle = 2.0 * PI * x * u.twists + angleOffset + u.time;

    float r = u.radius
        + turb(x, angle, frequencies * 0.5, 1.0, u.time * 0.2)
        + turb(x, angle, 0.1, 6.0, u.time * 0.25)
        + turb(x, angle, 0.1, 2.5, u.time * 0.5);
    r *= pinch * mix(0.65, 1.0, frequencies);

    vec3 offset = vec3(0.0, cos(angle) * r, sin(angle) * r);
    vec4 current = u.mvp * vec4(position + offset, 1.0);
    vec4 before = u.mvp * vec4(previous + offset, 1.0);
    vec4 after = u.mvp * vec4(next + offset, 1.0);

    vec2 currentPoint = onScreen(current);
    vec2 previousPoint = onScreen(before);
    vec2 nextPoint = onScreen(after);

    // The first point has no predecessor of its own: look ahead instead.
    vec2 dir = currentPoint == previousPoint ? normalize(nextPoint - currentPoint)
                                             : normalize(currentPoint - previousPoint);
    vec2 normal = vec2(-dir.y, dir.x) * (u.thickness * pinch / 2.0);
    normal.x /= u.aspect;
    gl_Position = current + vec4(normal * direction, 0.0, 0.0);

    vec3 rgb;
    if (u.colorA.w > 0.5) {
        float halfExtent = max(u.colorB.w, 0.0001);
        float depth = (current.z / current.w - 0.5) / (2.0 * halfExtent);
        rgb = rainbow(clamp(depth + 0.5, 0.0, 1.0));
    } else {
        rgb = mix(u.colorA.rgb, u.colorB.rgb, x * 0.5 + 0.5);
    }
    float a = u.opacity * mix(0.35, 1.0, frequencies) * pinch;
    vColor = vec4(rgb * a, a);
}
