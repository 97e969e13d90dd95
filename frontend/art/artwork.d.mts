export function pageArtwork(): Map<string, Buffer>;
export function committedArtwork(): Map<string, Buffer | string>;
export function logoCells(): ([number, number, number, number] | null)[][];
export function logoSvg(): string;
export const REPO_ROOT: string;
export const BUTTON_STYLES: Record<string, { fill: string; band: string; light: string; dark: string; shadow: string }>;
