#version 440

layout(location = 0) in vec4 qt_Vertex;
layout(location = 0) out vec2 itemPos;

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

void main() {
    itemPos = qt_Vertex.xy;
    gl_Position = qt_Matrix * qt_Vertex;
}
