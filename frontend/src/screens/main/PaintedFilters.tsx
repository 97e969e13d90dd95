// The main page's resting filters as SVG filters, which WebKitGTK paints once
// into the element's picture. As CSS filter functions, the floating logo's
// shadow was drawn anew for every frame, its textures held for as long as
// the page was shown (about 16 MiB), and the disabled play button's grey
// kept about 10 MiB of painting buffers. In sRGB, as CSS filter functions
// are, so each looks as its CSS one did.

/** The top logo's drop-shadow(0 4px 15px), its colour from the sheet. */
const LOGO_SHADOW = "vt-logo-shadow";
/** The disabled play button's grayscale(0.8), as the Filter Effects matrix of that amount. */
const DISABLED_GREY = "vt-disabled-grey";

const GREY_MATRIX = [
  [0.37008, 0.57216, 0.05776],
  [0.17008, 0.77216, 0.05776],
  [0.17008, 0.57216, 0.25776],
]
  .map((row) => `${row.join(" ")} 0 0`)
  .concat("0 0 0 1 0")
  .join(" ");

export default function PaintedFilters() {
  return (
    <svg class="painted-filters" width="0" height="0" aria-hidden="true">
      {/* WebKitGTK draws the CSS shadow's 15 px as this deviation (matched on
          screen); the region leaves it room. */}
      <filter id={LOGO_SHADOW} x="-25%" y="-25%" width="150%" height="150%" color-interpolation-filters="sRGB">
        <feDropShadow dx="0" dy="4" stdDeviation="15" />
      </filter>
      <filter id={DISABLED_GREY} color-interpolation-filters="sRGB">
        <feColorMatrix type="matrix" values={GREY_MATRIX} />
      </filter>
    </svg>
  );
}
