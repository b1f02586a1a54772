#version 440

// Light streaks towards the image centre: 24 taps along the way there, each
// weighted rayDecay times the one before.

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform Block {
    vec2 texelSize;
    float threshold;
    float knee;
    float intensity;
    float direction;
    float dispersion;
    float radialBlur;
    float rayLength;
    float rayDecay;
} u;

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 toCentre = vec2(0.5) - vUv;
    vec2 step = toCentre * u.rayLength / 24.0;
    vec2 uv = vUv;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    float weight = 1.0;
    for (int i = 0; i < 24; ++i) {
        sum += texture(source, uv) * weight;
        total += weight;
        weight *= u.rayDecay;
        uv += step;
    }
    fragColor = total > 0.0 ? sum / total : vec4(0.0);
}
