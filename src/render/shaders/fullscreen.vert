#version 440

// One triangle that covers the target, from the vertex index alone; the
// target's top-left corner samples (0, 0) and its bottom-right corner (1, 1).
// FLIP_ROWS builds the variant for backends whose framebuffer rows run the
// other way round against their clip space.

layout(location = 0) out vec2 vUv;

out gl_PerVertex { vec4 gl_Position; };

void main()
{
    vec2 p = vec2(float((gl_VertexIndex * 2) & 2), float(gl_VertexIndex & 2));
    vUv = vec2(p.x, 1.0 - p.y);
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
#ifdef FLIP_ROWS
    gl_Position.y = -gl_Position.y;
#endif
}
