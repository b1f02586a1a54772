#version 440

// A nine-tap Gaussian along one axis, read with five linearly filtered taps.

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
    vec2 axis = u.direction < 0.5 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    vec2 step = axis * u.texelSize;
    vec4 sum = 0.2270270 * texture(source, vUv);
    sum += 0.3162162 * (texture(source, vUv + step * 1.3846154) + texture(source, vUv - step * 1.3846154));
    sum += 0.0702703 * (texture(source, vUv + step * 3.2307692) + texture(source, vUv - step * 3.2307692));
    fragColor = sum;
}
