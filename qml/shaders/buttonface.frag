#version 440
// The filled button's face: a rounded box in the button's colour with a
// bright rim and a light sweeping round its border.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float time;
    float heat;
    float press;
    float radius;
    vec2 size;
    vec4 color;
};

const float PI = 3.14159265;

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

void main()
{
    vec2 s = size / 2.0;
    vec2 p = qt_TexCoord0 * size - s;
    float d = roundedBox(p, s, radius);
    float cover = clamp(0.5 - d, 0.0, 1.0);

    float rim = exp(min(d, 0.0) / mix(2.2, 3.2, heat));
    float top = 0.75 + 0.25 * sstep(s.y, -s.y, p.y);
    float edge = rim * top * mix(0.38, 0.62, heat);

    float angle = atan(p.y / s.y, p.x / s.x);
    float at = fract(time * mix(0.18, 0.28, heat)) * 2.0 * PI - PI;
    float gap = abs(mod(angle - at + PI, 2.0 * PI) - PI);
    float sweep = exp(-gap * gap / 0.18) + 0.6 * exp(-(gap - PI) * (gap - PI) / 0.1);
    float arc = rim * sweep * mix(0.45, 0.95, heat);

    vec3 light = mix(color.rgb, vec3(1.0), 0.7);
    vec3 base = color.rgb * (1.0 - 0.1 * press);
    vec3 col = mix(base, light, clamp(edge + arc, 0.0, 1.0));
    fragColor = vec4(col, 1.0) * cover * qt_Opacity;
}
