#version 440

// The image with its glow and rays added, each read with a slight colour
// fringe that grows towards the edges.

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
layout(binding = 2) uniform sampler2D bloom;
layout(binding = 3) uniform sampler2D rays;

// Red drawn from further in, blue from further out, green and alpha in place.
vec4 fringed(sampler2D image, vec2 shift)
{
    vec4 c = texture(image, vUv);
    return vec4(texture(image, vUv - shift).r, c.g, texture(image, vUv + shift).b, c.a);
}

void main()
{
    vec2 fromCentre = vUv - vec2(0.5);
    float r = length(fromCentre);
    vec2 dir = r > 0.0001 ? fromCentre / r : vec2(0.0);
    float shift = u.dispersion * r * r;
    float coreShift = 0.15 * shift;

    vec4 base = fringed(source, dir * coreShift);
    vec4 glow = fringed(bloom, dir * 2.0 * shift);
    vec4 ray = fringed(rays, dir * 2.0 * shift);

    vec3 rgb = base.rgb + glow.rgb * u.intensity + ray.rgb * u.radialBlur * 8.0;
    float a = clamp(base.a + glow.a * u.intensity + ray.a * u.radialBlur * 8.0, 0.0, 1.0);
    fragColor = vec4(min(rgb, vec3(a)), a);
}
