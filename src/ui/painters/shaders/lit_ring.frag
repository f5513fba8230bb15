#version 440

layout(location = 0) in vec2 itemPos;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    vec4 glowColor;
    vec4 pulseColor;
    vec4 ringColor;
    vec2 centre;
    float radius;
    float pulseRadius;
    float glowRadius;
    float glowSolid;
    float fringe;
    float qt_Opacity;
    float pulseWidth;
    float ringWidth;
};

// Coverage of an outline `width` wide on the circle of radius r at distance d from the centre. Its
// edges fade over one device pixel, as the raster engine's coverage does across a stroke; an outline
// thinner than that pixel peaks at width / fringe.
float outline(float d, float r, float width) {
    float half_ = width * 0.5;
    float core = max(half_ - fringe * 0.5, 0.0);
    float edge = half_ + fringe * 0.5;
    float across = clamp((edge - abs(d - r)) / (edge - core), 0.0, 1.0);
    return across * min(width / fringe, 1.0);
}

void main() {
    float d = length(itemPos - centre);
    // Flat up to glowSolid of its radius, then linear to nothing at the rim.
    vec4 color = glowColor * clamp((glowRadius - d) / (glowRadius * (1.0 - glowSolid)), 0.0, 1.0);
    vec4 pulse = pulseColor * outline(d, pulseRadius, pulseWidth);
    color = pulse + color * (1.0 - pulse.a);
    vec4 ring = ringColor * outline(d, radius, ringWidth);
    color = ring + color * (1.0 - ring.a);
    fragColor = color * qt_Opacity;
}
