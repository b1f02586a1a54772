#version 440

// Keeps what is brighter than the threshold, with a soft knee; drawn at the
// reduced size, it also shrinks the image.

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
    vec4 c = texture(source, vUv);
    float luma = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    float t = smoothstep(u.threshold, u.threshold + max(u.knee, 0.0001), luma);
    fragColor = c * t;
}
