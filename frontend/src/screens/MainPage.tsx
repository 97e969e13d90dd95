import Placeholder from "./Placeholder";

export default function MainPage() {
  return <Placeholder name="MainPage" />;
}
