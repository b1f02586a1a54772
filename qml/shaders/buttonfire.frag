#version 440
// The filled button's fire: flames and sparks rising off the face's top
// edge and a breathing glow all round it, drawn behind the face in an item
// larger than the button. The output is premultiplied, its alpha the
// brightest channel, so the fire adds light over what lies behind.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float time;
    float heat;
    float radius;
    vec2 size;
    vec4 face;
    vec4 color;
};

// smoothstep by its formula: it also falls from 1 to 0 when a is above b,
// which GLSL's own leaves undefined.
float sstep(float a, float b, float x)
{
    float t = clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

float roundedBox(vec2 p, vec2 s, float r)
{
    vec2 q = abs(p) - s + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// 3D simplex noise, values about -1..1.
vec3 mod289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 mod289(vec4 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 permute(vec4 x) { return mod289(((x * 34.0) + 1.0) * x); }
vec4 taylorInvSqrt(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }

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
    vec4 p = permute(permute(permute(i.z + vec4(0.0, i1.z, i2.z, 1.0))
                             + i.y + vec4(0.0, i1.y, i2.y, 1.0))
                     + i.x + vec4(0.0, i1.x, i2.x, 1.0));

    float n_ = 0.142857142857; // 1/7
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

float hash(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

void main()
{
    float fx = face.x;
    float fy = face.y;
    float fw = face.z;
    float fh = face.w;
    float h = fh;
    float t = time;
    vec3 accent = color.rgb;
    vec2 px = qt_TexCoord0 * size;

    // Glow round the face, breathing.
    float outside = max(roundedBox(px - vec2(fx + fw / 2.0, fy + fh / 2.0), vec2(fw / 2.0, fh / 2.0), radius), 0.0);
    float breathe = 0.78 + 0.22 * snoise(vec3(px.x * 1.6 / h, px.y * 1.6 / h, 1.2 * t));
    float glow = exp(-outside / (0.24 * h)) * breathe * mix(0.3, 0.8, heat);

    // Flames over the middle of the face's top edge.
    float up = fy + 2.0 - px.y;
    float across = (px.x - fx) / fw;
    float fuel = sstep(0.0, 0.24, across) * sstep(1.0, 0.76, across);
    float tall = h * mix(0.55, 1.25, heat);
    float k = 2.4 / h;
    vec3 P = vec3(px.x * k, px.y * k * 0.55 + 1.7 * t, 0.5 * t);
    vec3 warp = vec3(snoise(1.6 * P + vec3(11.0, 0.0, 0.0)), snoise(1.6 * P + vec3(0.0, 23.0, 0.0)), 0.0);
    float n = 0.5 + 0.5 * (0.65 * snoise(P + 0.35 * warp) + 0.35 * snoise(2.1 * P + 0.35 * warp));
    float body = 1.45 * n * fuel - up / tall;
    float f = sstep(0.0, 0.6, body) * sstep(-1.5, 0.5, up);
    vec3 deep = 0.55 * accent * accent;
    vec3 hot = mix(accent, vec3(1.0), 0.72);
    vec3 c1 = mix(deep, accent, sstep(0.0, 0.5, f));
    vec3 c2 = mix(c1, hot, sstep(0.55, 1.0, f));
    vec3 fire = c2 * 1.4 * f * mix(0.55, 1.0, heat);

    // Sparks on a rising grid, one per lucky cell.
    vec2 S = vec2(px.x, px.y + 1.9 * h * t) / (0.34 * h);
    vec2 cell = floor(S);
    float r = hash(cell);
    float r2 = hash(cell + 7.13);
    vec2 at = vec2(hash(cell + 3.31), hash(cell + 5.77)) - 0.5;
    at.x += 0.22 * sin(2.6 * t + 31.0 * r);
    float dotSize = 0.05 + 0.07 * r2;
    float spark = sstep(dotSize, 0.25 * dotSize, length(fract(S) - 0.5 - 0.6 * at));
    float lives = tall * (0.7 + 1.3 * r2);
    float alive = (r >= mix(0.82, 0.55, heat) ? 1.0 : 0.0) * sstep(lives, 0.4 * lives, up)
        * sstep(0.0, 0.15 * h, up) * fuel;
    vec3 sparks = mix(accent, vec3(1.0), 0.45) * spark * alive * mix(0.5, 1.0, heat);

    // Nothing is cut off hard at the item's edges.
    float e = sstep(0.0, 8.0, px.x) * sstep(0.0, 8.0, size.x - px.x)
        * sstep(0.0, 8.0, px.y) * sstep(0.0, 8.0, size.y - px.y);

    vec3 c = (max(fire, sparks) + accent * glow) * e;
    float a = clamp(max(c.r, max(c.g, c.b)), 0.0, 1.0);
    fragColor = vec4(min(c, vec3(a)), a) * qt_Opacity;
}
