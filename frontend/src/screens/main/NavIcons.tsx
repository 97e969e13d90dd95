// The side navigation's icons, drawn for this launcher on a 24 x 24 grid.
import type { JSX } from "solid-js";

function Icon(props: { children: JSX.Element }) {
  return (
    <svg class="nav-icon" viewBox="0 0 24 24" aria-hidden="true">
      {props.children}
    </svg>
  );
}

export const GearIcon = () => (
  <Icon>
    <path
      fill-rule="evenodd"
      d="M10.3 2h3.4l.5 2.6 1.6.9 2.5-.9 1.7 2.9-2 1.7v1.6l2 1.7-1.7 2.9-2.5-.9-1.6.9-.5 2.6h-3.4l-.5-2.6-1.6-.9-2.5.9-1.7-2.9 2-1.7V9.2l-2-1.7 1.7-2.9 2.5.9 1.6-.9zM12 8.6a3.4 3.4 0 1 0 0 6.8 3.4 3.4 0 0 0 0-6.8z"
      transform="translate(0 1)"
    />
  </Icon>
);

export const DiscordIcon = () => (
  <Icon>
    <path
      fill-rule="evenodd"
      d="M5 6.5C7 5 9 4.6 9.6 4.5l.5 1.1a13 13 0 0 1 3.8 0l.5-1.1c.6.1 2.6.5 4.6 2 1.6 2.6 2.3 5.5 2.1 9.3-1.6 1.3-3.3 2-4.6 2.2l-1-1.6c.7-.3 1.3-.6 1.9-1-.4.1-2.3 1.2-5.4 1.2s-5-1.1-5.4-1.2c.6.4 1.2.7 1.9 1l-1 1.6C6.2 17.8 4.5 17.1 2.9 15.8 2.7 12 3.4 9.1 5 6.5zM9 10.4c-.9 0-1.5.8-1.5 1.8S8.1 14 9 14s1.5-.8 1.5-1.8-.6-1.8-1.5-1.8zm6 0c-.9 0-1.5.8-1.5 1.8S14.1 14 15 14s1.5-.8 1.5-1.8-.6-1.8-1.5-1.8z"
    />
  </Icon>
);

export const GlobeIcon = () => (
  <Icon>
    <path
      fill-rule="evenodd"
      d="M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm-1 2.1C9.8 5.5 9 7.9 8.9 11H4.1A8 8 0 0 1 11 4.1zm2 0A8 8 0 0 1 19.9 11h-4.8C15 7.9 14.2 5.5 13 4.1zM10.9 11c.1-2.9.6-4.9 1.1-5.8.5.9 1 2.9 1.1 5.8zm-6.8 2h4.8c.1 3.1.9 5.5 2.1 6.9A8 8 0 0 1 4.1 13zm6.8 0h2.2c-.1 2.9-.6 4.9-1.1 5.8-.5-.9-1-2.9-1.1-5.8zm4.2 0h4.8a8 8 0 0 1-6.9 6.9c1.2-1.4 2-3.8 2.1-6.9z"
    />
  </Icon>
);

export const ShopIcon = () => (
  <Icon>
    <path
      fill-rule="evenodd"
      d="M4 3h16l1.5 5.5a3 3 0 0 1-1.5 2.6V21H4v-9.9a3 3 0 0 1-1.5-2.6zm1.5 2L4.5 8.5a1.2 1.2 0 0 0 2.4 0 1.3 1.3 0 0 0 2.6 0 1.2 1.2 0 0 0 2.5 0 1.2 1.2 0 0 0 2.5 0 1.3 1.3 0 0 0 2.6 0 1.2 1.2 0 0 0 2.4 0L18.5 5zM6 12v7h3v-5h6v5h3v-7a3 3 0 0 1-2.3-.6 3.3 3.3 0 0 1-3.7.2 3.3 3.3 0 0 1-3.7-.2A3 3 0 0 1 6 12z"
    />
  </Icon>
);

export const DocumentIcon = () => (
  <Icon>
    <path fill-rule="evenodd" d="M5 2h9.5L19 6.5V22H5zm2 2v16h10V8h-4V4zm2 7h6v2H9zm0 4h6v2H9zm0-8h2v2H9z" />
  </Icon>
);

export const XMarkIcon = () => (
  <Icon>
    <path d="M3 3h5.2l4.3 5.9L17.6 3h2.6l-6.6 7.6L21 21h-5.2l-4.7-6.4L5.6 21H3l7-8z" />
  </Icon>
);

export const VideoIcon = () => (
  <Icon>
    <path
      fill-rule="evenodd"
      d="M2.5 7.5C2.7 5.6 3.8 4.8 5.6 4.7 8 4.5 10 4.5 12 4.5s4 0 6.4.2c1.8.1 2.9.9 3.1 2.8.2 1.5.2 3 .2 4.5s0 3-.2 4.5c-.2 1.9-1.3 2.7-3.1 2.8-2.4.2-4.4.2-6.4.2s-4 0-6.4-.2c-1.8-.1-2.9-.9-3.1-2.8C2.3 15 2.3 13.5 2.3 12s0-3 .2-4.5zM10 8.8v6.4l5.5-3.2z"
    />
  </Icon>
);

export const PencilIcon = () => (
  <svg viewBox="0 0 24 24" aria-hidden="true">
    <path d="M15.2 3.8 20.2 8.8 8.5 20.5H3.5v-5zm1.4-1.4 1.8-1.8 5 5-1.8 1.8z" />
  </svg>
);
